#include "shell/open_url.h"

#include <cctype>
#include <string>

#include "common/utf8.h"

namespace shell {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string_view after_scheme(std::string_view text) {
  for (std::string_view prefix : {"http://", "https://"}) {
    if (starts_with_ignoring_case(text, prefix)) return text.substr(prefix.size());
  }
  return {};
}

}  // namespace

bool is_openable_web_address(std::string_view text) noexcept {
  if (!common::is_valid_utf8(text)) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  std::string_view rest = after_scheme(text);
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  return !host.empty() && host.front() != '@' && host.front() != ':';
}

void shell_open_url(std::string_view text) {
  if (is_openable_web_address(text)) launch_default_handler(text);
}

}  // namespace shell
