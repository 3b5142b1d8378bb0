#include "toolkit/menu.h"

#include <set>

namespace toolkit {
namespace {

std::optional<std::string> validate_entries(const std::vector<MenuEntry>& entries,
                                            std::set<std::string>& ids) {
  for (const auto& entry : entries) {
    if (const auto* item = std::get_if<MenuItem>(&entry.value)) {
      if (item->id.empty()) return "menu item \"" + item->label + "\" has an empty id";
      if (!ids.insert(item->id).second) return "menu item id \"" + item->id + "\" is used twice";
    } else if (auto error = validate_entries(std::get<Submenu>(entry.value).items, ids)) {
      return error;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> validate_menu(const Menu& menu) {
  std::set<std::string> ids;
  return validate_entries(menu.entries, ids);
}

}  // namespace toolkit
