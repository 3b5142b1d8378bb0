#include <unistd.h>

#include <cerrno>

#include "common/line_reader.h"

namespace common {

ByteSource fd_source(int fd) {
  return [fd](char* buffer, std::size_t size) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t count = ::read(fd, buffer, size);
      if (count >= 0) return count;
      if (errno == EINTR) continue;
      // A pipe whose writer is gone is the end of input, not an error.
      if (errno == EPIPE) return 0;
      return -1;
    }
  };
}

ByteSource stdin_source() {
  return fd_source(STDIN_FILENO);
}

}  // namespace common
