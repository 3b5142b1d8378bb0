// UTF-8 <-> UTF-16 for the Windows layers (paths, URLs, window class names).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// nullopt when the input is not valid UTF-8 / UTF-16.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

}  // namespace common
