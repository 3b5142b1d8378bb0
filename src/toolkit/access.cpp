#include "toolkit/access.h"

#include "toolkit/operations.h"

namespace toolkit {

std::optional<std::string> check_grant(const std::map<std::string, Grant>& grants,
                                       std::string_view operation, const RequestSource& source) {
  auto found = grants.find(std::string(operation));
  bool allowed = found != grants.end() && found->second.windows.matches(source.window) &&
                 (!found->second.local_origin_only || source.local_origin);
  if (allowed) return std::nullopt;
  return std::string(operation) + " not allowed on window \"" + source.window +
         "\" for this page; permission associated with this operation: " +
         allow_permission_name(operation);
}

}  // namespace toolkit
