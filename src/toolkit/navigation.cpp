#include "toolkit/navigation.h"

namespace toolkit {

LocalOrigins::LocalOrigins(const std::optional<Url>& dev_server) {
  origins_.emplace_back(kLocalOrigin);
  patterns_.push_back(std::string(kLocalOrigin) + "/*");
  if (dev_server) {
    std::string origin = dev_server->scheme + "://" + dev_server->host;
    patterns_.push_back(origin + "/*");
    if (dev_server->port) origin += ":" + std::to_string(*dev_server->port);
    origins_.push_back(std::move(origin));
  }
}

bool LocalOrigins::contains(std::string_view uri) const {
  for (const auto& origin : origins_) {
    if (!uri.starts_with(origin)) continue;
    std::string_view rest = uri.substr(origin.size());
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return true;
  }
  return false;
}

bool allows_navigation(const LocalOrigins& origins, std::string_view uri, NavigationTarget target) {
  return target == NavigationTarget::this_window && origins.contains(uri);
}

}  // namespace toolkit
