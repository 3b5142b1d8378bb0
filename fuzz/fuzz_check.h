// What every fuzz target shares: a failed property ends the run at once, so libFuzzer keeps the
// input that broke it, and a byte source that hands the input over in chunks of varying size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/line_reader.h"

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::property_failed(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] inline void property_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

// Reads bytes out in chunks whose sizes cycle through the given pattern (0 read as 1), as a pipe
// does when the writer's lines and the reader's buffer do not line up.
inline common::ByteSource chunked_source(std::string_view bytes, std::string_view pattern) {
  return [bytes, pattern, at = std::size_t{0}, turn = std::size_t{0}](
             char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
    if (at == bytes.size()) return 0;
    std::size_t want =
        pattern.empty() ? size : static_cast<unsigned char>(pattern[turn++ % pattern.size()]);
    std::size_t count = std::min({std::max<std::size_t>(want, 1), size, bytes.size() - at});
    std::copy_n(bytes.data() + at, count, buffer);
    at += count;
    return static_cast<std::ptrdiff_t>(count);
  };
}

}  // namespace fuzz
