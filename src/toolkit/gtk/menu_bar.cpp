// The native menu bar built from a Menu value, and the application menu that every window
// without a menu of its own shows.
#include <cctype>

#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

struct ChosenItem {
  App::State* app;
  std::string id;
};

void on_item_activated(GtkMenuItem*, gpointer data) {
  const auto& chosen = *static_cast<ChosenItem*>(data);
  MenuEvent event{chosen.id};
  try {
    for (const auto& handler : chosen.app->menu_handlers) handler(*chosen.app->handle, event);
  } catch (const std::exception& error) {
    die(error.what());
  }
}

// "Ctrl+Shift+Q" -> "<Control><Shift>q", the form GTK parses.
std::string gtk_accelerator_text(const std::string& accelerator) {
  std::string result, part;
  auto flush = [&](bool last) {
    std::string lower;
    for (char c : part) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (last) {
      result += part.size() == 1 ? lower : part;
    } else if (lower == "ctrl" || lower == "control" || lower == "cmdorctrl" ||
               lower == "commandorcontrol") {
      result += "<Control>";
    } else if (lower == "shift") {
      result += "<Shift>";
    } else if (lower == "alt" || lower == "option") {
      result += "<Alt>";
    } else if (lower == "super" || lower == "meta" || lower == "cmd" || lower == "command") {
      result += "<Super>";
    } else {
      result += "<" + part + ">";
    }
    part.clear();
  };
  for (char c : accelerator) {
    if (c == '+' && !part.empty()) {
      flush(false);
    } else {
      part += c;
    }
  }
  flush(true);
  return result;
}

std::optional<std::string> check_accelerators(const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    if (const auto* item = std::get_if<MenuItem>(&entry.value)) {
      guint key = 0;
      GdkModifierType modifiers{};
      if (!item->accelerator) continue;
      gtk_accelerator_parse(gtk_accelerator_text(*item->accelerator).c_str(), &key, &modifiers);
      if (key == 0) {
        return "the accelerator \"" + *item->accelerator + "\" of menu item \"" + item->id +
               "\" is not valid";
      }
    } else if (auto error = check_accelerators(std::get<Submenu>(entry.value).items)) {
      return error;
    }
  }
  return std::nullopt;
}

void add_item(Window::Impl& window, GtkMenuShell* shell, const MenuItem& item) {
  GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
  gtk_widget_set_sensitive(widget, item.enabled);
  if (item.accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(gtk_accelerator_text(*item.accelerator).c_str(), &key, &modifiers);
    gtk_widget_add_accelerator(widget, "activate", window.accelerators, key, modifiers,
                               GTK_ACCEL_VISIBLE);
  }
  auto* chosen = new ChosenItem{window.app, item.id};
  g_signal_connect_data(
      widget, "activate", G_CALLBACK(on_item_activated), chosen,
      [](gpointer data, GClosure*) { delete static_cast<ChosenItem*>(data); }, GConnectFlags{});
  gtk_menu_shell_append(shell, widget);
}

void add_entries(Window::Impl& window, GtkMenuShell* shell, const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    if (const auto* item = std::get_if<MenuItem>(&entry.value)) {
      add_item(window, shell, *item);
      continue;
    }
    const auto& sub = std::get<Submenu>(entry.value);
    GtkWidget* widget = gtk_menu_item_new_with_label(sub.label.c_str());
    gtk_widget_set_sensitive(widget, sub.enabled);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menu);
    gtk_menu_shell_append(shell, widget);
    add_entries(window, GTK_MENU_SHELL(menu), sub.items);
  }
}

}  // namespace

std::optional<std::string> check_menu(const Menu& menu) {
  if (auto error = validate_menu(menu)) return error;
  return check_accelerators(menu.entries);
}

void attach_menu(Window::Impl& window, const Menu& menu) {
  if (!window.window) return;
  GtkWidget* bar = gtk_menu_bar_new();
  add_entries(window, GTK_MENU_SHELL(bar), menu.entries);
  if (window.menu_bar) gtk_widget_destroy(window.menu_bar);
  window.menu_bar = bar;
  gtk_box_pack_start(window.box, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  gtk_widget_set_visible(bar, window.menu_visible);
}

}  // namespace toolkit::gtk

namespace toolkit {

AppHandle App::handle() const {
  return *state_->handle;
}

std::optional<Window> App::window(std::string_view label) const {
  for (const auto& window : state_->windows) {
    if (window->label == label && window->window) return Window(window);
  }
  return std::nullopt;
}

std::optional<std::string> App::set_app_menu(Menu menu, std::optional<Menu>* replaced) {
  if (auto error = gtk::check_menu(menu)) return error;
  for (const auto& window : state_->windows) gtk::attach_menu(*window, menu);
  if (replaced) *replaced = std::move(state_->app_menu);
  state_->app_menu = std::move(menu);
  return std::nullopt;
}

}  // namespace toolkit
