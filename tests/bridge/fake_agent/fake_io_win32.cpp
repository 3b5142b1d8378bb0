#ifndef UNICODE
#define UNICODE
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "fake_io.h"

namespace fake_agent {

void prepare_streams() {}

std::filesystem::path own_directory() {
  std::vector<wchar_t> buffer(32768);
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
}

bool write_stdout(std::string_view bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

void close_stdout() {
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
}

void write_stderr(std::string_view bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

std::string read_all_stdin() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string all;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(in, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    all.append(buffer, count);
  }
  return all;
}

}  // namespace fake_agent
