#include <windows.h>

#include <algorithm>

#include "common/line_reader.h"

namespace common {

ByteSource handle_source(void* handle) {
  const bool is_pipe = GetFileType(handle) == FILE_TYPE_PIPE;
  return [handle, is_pipe](char* buffer, std::size_t size) -> std::ptrdiff_t {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    for (;;) {
      DWORD got = 0;
      if (ReadFile(handle, buffer, wanted, &got, nullptr)) {
        // On a pipe, a successful read of nothing is the writer's zero-byte write, not the end.
        if (got == 0 && is_pipe) continue;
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
