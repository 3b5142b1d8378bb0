#include "manifest/grants.h"

#include <array>

#include "common/fatal.h"

namespace manifest {
namespace {

using namespace std::string_view_literals;

constexpr std::array kApp{
    "app.version"sv,         "app.name"sv,        "app.identifier"sv,
    "app.toolkit_version"sv, "app.bundle_type"sv, "app.register_listener"sv,
    "app.remove_listener"sv,
};

constexpr std::array kEvent{"event.listen"sv, "event.unlisten"sv, "event.emit"sv,
                            "event.emit_to"sv};

constexpr std::array kImage{
    "image.from_bytes"sv, "image.from_path"sv, "image.new"sv, "image.rgba"sv, "image.size"sv,
};

constexpr std::array kMenu{
    "menu.new"sv,
    "menu.create_default"sv,
    "menu.get"sv,
    "menu.append"sv,
    "menu.prepend"sv,
    "menu.insert"sv,
    "menu.remove"sv,
    "menu.remove_at"sv,
    "menu.items"sv,
    "menu.popup"sv,
    "menu.text"sv,
    "menu.set_text"sv,
    "menu.set_icon"sv,
    "menu.set_accelerator"sv,
    "menu.is_checked"sv,
    "menu.set_checked"sv,
    "menu.is_enabled"sv,
    "menu.set_enabled"sv,
    "menu.set_as_app_menu"sv,
    "menu.set_as_window_menu"sv,
    "menu.set_as_help_menu_for_nsapp"sv,
    "menu.set_as_windows_menu_for_nsapp"sv,
};

constexpr std::array kPath{
    "path.resolve_directory"sv, "path.resolve"sv, "path.normalize"sv, "path.join"sv,
    "path.dirname"sv,           "path.extname"sv, "path.basename"sv,  "path.is_absolute"sv,
};

constexpr std::array kResources{"resources.close"sv};

constexpr std::array kTray{
    "tray.new"sv,
    "tray.get_by_id"sv,
    "tray.remove_by_id"sv,
    "tray.set_icon"sv,
    "tray.set_menu"sv,
    "tray.set_tooltip"sv,
    "tray.set_title"sv,
    "tray.set_visible"sv,
    "tray.set_temp_dir_path"sv,
    "tray.set_icon_as_template"sv,
    "tray.set_show_menu_on_left_click"sv,
};

constexpr std::array kWebview{
    "webview.get_all_webviews"sv,
    "webview.position"sv,
    "webview.size"sv,
    "webview.internal_toggle_devtools"sv,
};

// The toolkit's default window queries and toggle, then the five changes the page makes.
constexpr std::array kWindow{
    "window.get_all_windows"sv,
    "window.inner_position"sv,
    "window.outer_position"sv,
    "window.inner_size"sv,
    "window.outer_size"sv,
    "window.scale_factor"sv,
    "window.current_monitor"sv,
    "window.primary_monitor"sv,
    "window.available_monitors"sv,
    "window.monitor_from_point"sv,
    "window.cursor_position"sv,
    "window.title"sv,
    "window.theme"sv,
    "window.is_always_on_top"sv,
    "window.is_closable"sv,
    "window.is_decorated"sv,
    "window.is_enabled"sv,
    "window.is_focused"sv,
    "window.is_fullscreen"sv,
    "window.is_maximizable"sv,
    "window.is_maximized"sv,
    "window.is_minimizable"sv,
    "window.is_minimized"sv,
    "window.is_resizable"sv,
    "window.is_visible"sv,
    "window.internal_toggle_maximize"sv,
    "window.set_always_on_top"sv,
    "window.set_fullscreen"sv,
    "window.set_simple_fullscreen"sv,
    "window.set_resizable"sv,
    "window.center"sv,
};

constexpr std::array<OperationGroup, 9> kGroups{{
    {"application information", kApp},
    {"events", kEvent},
    {"images", kImage},
    {"menus", kMenu},
    {"paths", kPath},
    {"resources", kResources},
    {"tray", kTray},
    {"web-view queries", kWebview},
    {"window", kWindow},
}};

}  // namespace

std::span<const OperationGroup> granted_operation_groups() {
  return kGroups;
}

std::map<std::string, toolkit::Grant> build_grants() {
  std::map<std::string, toolkit::Grant> grants;
  for (const OperationGroup& group : kGroups) {
    for (std::string_view operation : group.operations) {
      std::optional<toolkit::WindowPattern> pattern = toolkit::parse_window_pattern("main");
      if (!pattern) common::fatal("invalid window pattern \"main\" in the grants");
      grants.emplace(std::string(operation), toolkit::Grant{true, std::move(*pattern)});
    }
  }
  return grants;
}

}  // namespace manifest
