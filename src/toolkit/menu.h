// Menus as plain values: the program describes the bar, the toolkit builds the native widgets.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace toolkit {

// A command item; choosing it sends its id to the application's menu handlers.
struct MenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<std::string> accelerator;  // e.g. "Ctrl+Q"; none: no shortcut shown or bound
};

struct MenuEntry;

struct Submenu {
  std::string label;
  bool enabled = true;
  std::vector<MenuEntry> items;
};

struct MenuEntry {
  std::variant<MenuItem, Submenu> value;
};

struct Menu {
  std::vector<MenuEntry> entries;
};

// The one event a menu sends: which item was chosen.
struct MenuEvent {
  std::string id;
};

inline MenuEntry command_item(std::string id, std::string label, bool enabled = true,
                              std::optional<std::string> accelerator = std::nullopt) {
  return {MenuItem{std::move(id), std::move(label), enabled, std::move(accelerator)}};
}

inline MenuEntry submenu(std::string label, bool enabled, std::vector<MenuEntry> items) {
  return {Submenu{std::move(label), enabled, std::move(items)}};
}

// Checks what the native menu cannot take: empty ids, ids used twice. nullopt when sound.
std::optional<std::string> validate_menu(const Menu& menu);

}  // namespace toolkit
