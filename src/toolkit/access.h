// Whether the page may run one of the toolkit's own operations: decided from what the web view
// reports about the request (the address of the calling page and the window holding the view).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/config.h"

namespace toolkit {

// The origin the page files are served from.
inline constexpr std::string_view kLocalOriginScheme = "app";
inline constexpr std::string_view kLocalOrigin = "app://localhost";

struct RequestSource {
  std::string page_uri;  // the web view's current address
  std::string window;    // the name of the window that holds the web view
};

bool is_local_origin(std::string_view page_uri);

// nullopt when the grant for operation allows the request, else the rejection text.
std::optional<std::string> check_grant(const std::map<std::string, Grant>& grants,
                                       std::string_view operation, const RequestSource& source);

}  // namespace toolkit
