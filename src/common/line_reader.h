// Buffered line reading over a pipe, as both programs read the other's lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace common {

// Reads up to size bytes into buffer: answers the count (> 0), 0 at the end of input, or -1 on a
// read error. Platform sources retry interrupted reads and report a broken pipe as the end.
using ByteSource = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

enum class LineStatus {
  line,          // a line, terminator removed: "\n", then one "\r" before it
  end,           // end of input with no byte read
  error,         // the source reported a read error
  invalid_utf8,  // the line was consumed, but its bytes are not valid UTF-8
  too_long,      // the line was longer than the bound; it was consumed up to its "\n" and dropped
};

inline constexpr std::size_t kReadBufferBytes = 8192;
inline constexpr std::size_t kUnboundedLine = std::numeric_limits<std::size_t>::max();

class LineReader {
 public:
  explicit LineReader(ByteSource source, std::size_t buffer_bytes = kReadBufferBytes,
                      std::size_t max_line_bytes = kUnboundedLine);

  // Reads the next line into line. A last line without "\n" is returned unchanged ("\r" kept).
  LineStatus next(std::string& line);

 private:
  bool refill();

  ByteSource source_;
  std::size_t max_line_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
  bool at_end_ = false;
};

// Platform byte sources. The descriptor or handle stays owned by the caller.
#ifdef _WIN32
// ReadFile. The end is ERROR_BROKEN_PIPE or a read of nothing, except a writer's zero-byte write
// to a Windows pipe, which is read past.
ByteSource handle_source(void* handle);
ByteSource stdin_source();  // the process's standard input handle
#else
ByteSource fd_source(int fd);  // read(2); EINTR retried
ByteSource stdin_source();
#endif

}  // namespace common
