// The toolkit's own operations, by the names the page invokes and the grants are keyed by, and
// the catalogue of named permissions built from them.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

struct OperationInfo {
  std::string_view name;  // "window.center"
  bool in_default_set;    // part of its group's default permission set
};

// Every operation the toolkit knows, in group order.
std::span<const OperationInfo> all_operations();
std::optional<OperationInfo> find_operation(std::string_view name);

// "window.set_always_on_top" -> "window:allow-set-always-on-top"; deny likewise.
std::string allow_permission_name(std::string_view operation);
std::string deny_permission_name(std::string_view operation);

// Permission name -> members. An allow or deny permission lists its one operation; a group's
// default set ("window:default") and "core:default" list permission names.
using PermissionCatalogue = std::map<std::string, std::vector<std::string>>;
PermissionCatalogue default_permission_catalogue();

// The operations a permission allows, with sets expanded and denied operations removed; empty for
// an unknown name.
std::vector<std::string> resolve_permission(const PermissionCatalogue& catalogue,
                                            std::string_view permission);

}  // namespace toolkit
