// How the local origin turns a request path into page-file keys, and what type it serves a file as.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/config.h"

namespace toolkit {

// The keys to try, in order, for a request path (percent-encoding already decoded): one trailing
// "/" dropped, empty meaning "index.html", one leading "/"; then key+".html", key+"/index.html"
// and "/index.html".
std::vector<std::string> candidate_keys(std::string_view request_path);

// Decodes %XX escapes; answers the input unchanged when an escape is malformed.
std::string percent_decode(std::string_view text);

// "text/html", "text/javascript" or "text/css" from the key's extension; any other file's type is
// recognised from its first bytes, "application/octet-stream" when nothing matches.
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> bytes);

struct ServedFile {
  std::string key;
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// The first of the candidate keys that the page files hold, with its type; nullopt when none.
std::optional<ServedFile> resolve_page_file(const PageFiles& files, std::string_view request_path);

}  // namespace toolkit
