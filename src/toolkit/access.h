// Whether the page may run one of the toolkit's own operations: decided from the document the
// request came from (its origin) and the window holding the web view.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/config.h"

namespace toolkit {

struct RequestSource {
  bool local_origin = false;  // the calling document is a page of a local origin
  std::string window;         // the name of the window that holds the web view
};

// nullopt when the grant for operation allows the request, else the rejection text.
std::optional<std::string> check_grant(const std::map<std::string, Grant>& grants,
                                       std::string_view operation, const RequestSource& source);

}  // namespace toolkit
