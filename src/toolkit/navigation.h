// Where a window's pages may come from: the toolkit's own origin and, in a development build, the
// development server's. The main frame shows nothing else, whatever starts the navigation, and the
// page script runs only in these pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/config.h"

namespace toolkit {

// The origin the page files are served from.
inline constexpr std::string_view kLocalOriginScheme = "app";
inline constexpr std::string_view kLocalOrigin = "app://localhost";

class LocalOrigins {
 public:
  // The toolkit's own origin, and dev_server's origin when given.
  explicit LocalOrigins(const std::optional<Url>& dev_server = std::nullopt);

  // Whether uri is a page of one of the origins: the origin exactly, then the end, "/", "?" or "#".
  bool contains(std::string_view uri) const;
  // "scheme://host" or "scheme://host:port", the form of a page's location.origin.
  const std::vector<std::string>& list() const { return origins_; }
  // Patterns in the web view's user-script form that match every page of the origins. They name
  // no port, which that form cannot hold, so they match a host's other ports too.
  const std::vector<std::string>& page_patterns() const { return patterns_; }

 private:
  std::vector<std::string> origins_;
  std::vector<std::string> patterns_;
};

enum class NavigationTarget { this_window, new_window };

// Whether a navigation to uri may go ahead. Nothing opens in a new window, and a window shows only
// pages of the local origins; what is refused is not opened elsewhere either.
bool allows_navigation(const LocalOrigins& origins, std::string_view uri, NavigationTarget target);

}  // namespace toolkit
