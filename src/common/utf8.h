#pragma once

#include <string_view>

namespace common {

// Strict UTF-8: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF,
// no truncated sequences.
bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace common
