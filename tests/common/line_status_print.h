// A line reader's outcome as a failing assertion names it, "too_long", rather than as raw bytes.
#pragma once

#include <ostream>

#include "common/line_reader.h"

namespace common {

inline void PrintTo(LineStatus status, std::ostream* out) {
  static constexpr const char* kNames[] = {"line", "end", "error", "invalid_utf8", "too_long"};
  *out << kNames[static_cast<int>(status)];
}

}  // namespace common
