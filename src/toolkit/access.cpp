#include "toolkit/access.h"

#include "toolkit/operations.h"

namespace toolkit {

bool is_local_origin(std::string_view page_uri) {
  if (!page_uri.starts_with(kLocalOrigin)) return false;
  std::string_view rest = page_uri.substr(kLocalOrigin.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

std::optional<std::string> check_grant(const std::map<std::string, Grant>& grants,
                                       std::string_view operation, const RequestSource& source) {
  auto found = grants.find(std::string(operation));
  bool allowed = found != grants.end() && found->second.windows.matches(source.window) &&
                 (!found->second.local_origin_only || is_local_origin(source.page_uri));
  if (allowed) return std::nullopt;
  return std::string(operation) + " not allowed on window \"" + source.window +
         "\" for this page; permission associated with this operation: " +
         allow_permission_name(operation);
}

}  // namespace toolkit
