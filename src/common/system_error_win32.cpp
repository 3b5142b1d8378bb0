#include <windows.h>

#include <string>

#include "common/fatal.h"
#include "common/wide_string.h"

namespace common {

namespace {

// Frees the buffer that FormatMessageW allocates.
struct LocalBuffer {
  wchar_t* text = nullptr;
  ~LocalBuffer() {
    if (text != nullptr) LocalFree(text);
  }
};

}  // namespace

std::string last_system_error() {
  return system_error_text(static_cast<int>(GetLastError()));
}

std::string system_error_text(int code) {
  LocalBuffer buffer;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                                      reinterpret_cast<wchar_t*>(&buffer.text), 0, nullptr);
  const std::string fallback = "system error " + std::to_string(static_cast<DWORD>(code));
  if (length == 0 || buffer.text == nullptr) return fallback;
  std::u16string_view wide(reinterpret_cast<const char16_t*>(buffer.text), length);
  while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ' ||
                           wide.back() == u'.')) {
    wide.remove_suffix(1);
  }
  std::optional<std::string> text = utf16_to_utf8(wide);
  if (!text || text->empty()) return fallback;
  return *text;
}

}  // namespace common
