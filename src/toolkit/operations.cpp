#include "toolkit/operations.h"

#include <algorithm>
#include <array>
#include <set>

namespace toolkit {
namespace {

constexpr OperationInfo kOperations[] = {
    {"app.version", true},
    {"app.name", true},
    {"app.identifier", true},
    {"app.toolkit_version", true},
    {"app.bundle_type", true},
    {"app.register_listener", true},
    {"app.remove_listener", true},
    {"event.listen", true},
    {"event.unlisten", true},
    {"event.emit", true},
    {"event.emit_to", true},
    {"image.from_bytes", true},
    {"image.from_path", true},
    {"image.new", true},
    {"image.rgba", true},
    {"image.size", true},
    {"menu.new", true},
    {"menu.create_default", true},
    {"menu.get", true},
    {"menu.append", true},
    {"menu.prepend", true},
    {"menu.insert", true},
    {"menu.remove", true},
    {"menu.remove_at", true},
    {"menu.items", true},
    {"menu.popup", true},
    {"menu.text", true},
    {"menu.set_text", true},
    {"menu.set_icon", true},
    {"menu.set_accelerator", true},
    {"menu.is_checked", true},
    {"menu.set_checked", true},
    {"menu.is_enabled", true},
    {"menu.set_enabled", true},
    {"menu.set_as_app_menu", true},
    {"menu.set_as_window_menu", true},
    {"menu.set_as_help_menu_for_nsapp", true},
    {"menu.set_as_windows_menu_for_nsapp", true},
    {"path.resolve_directory", true},
    {"path.resolve", true},
    {"path.normalize", true},
    {"path.join", true},
    {"path.dirname", true},
    {"path.extname", true},
    {"path.basename", true},
    {"path.is_absolute", true},
    {"resources.close", true},
    {"tray.new", true},
    {"tray.get_by_id", true},
    {"tray.remove_by_id", true},
    {"tray.set_icon", true},
    {"tray.set_menu", true},
    {"tray.set_tooltip", true},
    {"tray.set_title", true},
    {"tray.set_visible", true},
    {"tray.set_temp_dir_path", true},
    {"tray.set_icon_as_template", true},
    {"tray.set_show_menu_on_left_click", true},
    {"webview.get_all_webviews", true},
    {"webview.position", true},
    {"webview.size", true},
    {"webview.internal_toggle_devtools", true},
    {"window.get_all_windows", true},
    {"window.inner_position", true},
    {"window.outer_position", true},
    {"window.inner_size", true},
    {"window.outer_size", true},
    {"window.scale_factor", true},
    {"window.current_monitor", true},
    {"window.primary_monitor", true},
    {"window.available_monitors", true},
    {"window.monitor_from_point", true},
    {"window.cursor_position", true},
    {"window.title", true},
    {"window.theme", true},
    {"window.is_always_on_top", true},
    {"window.is_closable", true},
    {"window.is_decorated", true},
    {"window.is_enabled", true},
    {"window.is_focused", true},
    {"window.is_fullscreen", true},
    {"window.is_maximizable", true},
    {"window.is_maximized", true},
    {"window.is_minimizable", true},
    {"window.is_minimized", true},
    {"window.is_resizable", true},
    {"window.is_visible", true},
    {"window.internal_toggle_maximize", true},
    {"window.set_always_on_top", false},
    {"window.set_fullscreen", false},
    {"window.set_simple_fullscreen", false},
    {"window.set_resizable", false},
    {"window.center", false},
    {"window.set_size", false},
    {"window.set_position", false},
    {"window.set_title", false},
    {"window.close", false},
    {"window.minimize", false},
    {"window.maximize", false},
    {"window.show", false},
    {"window.hide", false},
    {"window.set_focus", false},
    {"window.set_decorations", false},
};

std::string_view group_of(std::string_view operation) {
  return operation.substr(0, operation.find('.'));
}

std::string permission_name(std::string_view operation, std::string_view kind) {
  std::string name(group_of(operation));
  name += ':';
  name += kind;
  name += '-';
  for (char c : operation.substr(operation.find('.') + 1)) name += c == '_' ? '-' : c;
  return name;
}

void expand(const PermissionCatalogue& catalogue, const std::string& permission,
            std::set<std::string>& allowed, std::set<std::string>& denied, int depth) {
  auto found = catalogue.find(permission);
  if (found == catalogue.end() || depth > 8) return;
  bool is_deny = permission.find(":deny-") != std::string::npos;
  for (const auto& member : found->second) {
    if (catalogue.contains(member)) {
      expand(catalogue, member, allowed, denied, depth + 1);
    } else {
      (is_deny ? denied : allowed).insert(member);
    }
  }
}

}  // namespace

std::span<const OperationInfo> all_operations() {
  return kOperations;
}

std::optional<OperationInfo> find_operation(std::string_view name) {
  for (const auto& info : kOperations) {
    if (info.name == name) return info;
  }
  return std::nullopt;
}

std::string allow_permission_name(std::string_view operation) {
  return permission_name(operation, "allow");
}

std::string deny_permission_name(std::string_view operation) {
  return permission_name(operation, "deny");
}

PermissionCatalogue default_permission_catalogue() {
  PermissionCatalogue catalogue;
  std::vector<std::string> group_sets;
  for (const auto& info : kOperations) {
    std::string group(group_of(info.name));
    std::string set_name = group + ":default";
    if (std::find(group_sets.begin(), group_sets.end(), set_name) == group_sets.end()) {
      group_sets.push_back(set_name);
      catalogue[set_name];
    }
    catalogue[allow_permission_name(info.name)] = {std::string(info.name)};
    catalogue[deny_permission_name(info.name)] = {std::string(info.name)};
    if (info.in_default_set) catalogue[set_name].push_back(allow_permission_name(info.name));
  }
  catalogue["core:default"] = group_sets;
  return catalogue;
}

std::vector<std::string> resolve_permission(const PermissionCatalogue& catalogue,
                                            std::string_view permission) {
  std::set<std::string> allowed, denied;
  expand(catalogue, std::string(permission), allowed, denied, 0);
  std::vector<std::string> result;
  for (const auto& operation : allowed) {
    if (!denied.contains(operation)) result.push_back(operation);
  }
  return result;
}

}  // namespace toolkit
