// JSON as both programs speak it between each other: one value per line, nothing but JSON white
// space around it, nesting below 128 levels, the last of duplicate members kept.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace common {

inline constexpr int kMaxJsonDepth = 128;  // this many nested arrays/objects is a parse failure

std::optional<nlohmann::json> parse_strict_json(std::string_view text);

// Compact text, members in ascending byte order of their names.
std::string to_compact_json(const nlohmann::json& value);

}  // namespace common
