// The toolkit operations the page may call, for the window "main" from the local origin only.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/config.h"

namespace manifest {

struct OperationGroup {
  std::string_view name;  // "window", "menus", ...
  std::span<const std::string_view> operations;
};

// The nine groups in their usual order; operations named as the toolkit names them.
std::span<const OperationGroup> granted_operation_groups();

// One grant per operation: local origin, window pattern "main". Fatal if the pattern does not
// parse.
std::map<std::string, toolkit::Grant> build_grants();

}  // namespace manifest
