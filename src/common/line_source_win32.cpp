#include <windows.h>

#include <algorithm>

#include "common/line_reader.h"

namespace common {

namespace {

// After a successful read of nothing from a pipe handle. A Windows pipe whose writer lives on
// (or has left bytes behind) answers a peek: that read was the writer's zero-byte write. A
// Windows pipe whose writer is gone fails the peek, and so does every handle that only looks
// like a pipe, such as a Unix pipe or FIFO under Wine, where reading nothing is the end.
bool is_zero_byte_write(HANDLE pipe) {
  DWORD available = 0;
  return PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != 0;
}

}  // namespace

ByteSource handle_source(void* handle) {
  const bool is_pipe = GetFileType(handle) == FILE_TYPE_PIPE;
  return [handle, is_pipe](char* buffer, std::size_t size) -> std::ptrdiff_t {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    for (;;) {
      DWORD got = 0;
      if (ReadFile(handle, buffer, wanted, &got, nullptr)) {
        if (got == 0 && is_pipe && is_zero_byte_write(handle)) continue;
        return static_cast<std::ptrdiff_t>(got);
      }
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
      return -1;
    }
  };
}

ByteSource stdin_source() {
  return handle_source(GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace common
