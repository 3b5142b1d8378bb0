#include <windows.h>

#include <string>

#include "common/diag_flag.h"
#include "common/wide_string.h"

namespace common {
namespace {

bool switch_on_in_env(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  std::wstring value(16, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // 0 means unset (or empty); a length beyond the buffer is the size it needs.
    if (length == 0) return false;
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.resize(length);
  }
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(value.data()), value.size());
  const std::optional<std::string> text = utf16_to_utf8(wide);
  return text && *text == "1";
}

}  // namespace

bool diag_mode_from_env() {
  return switch_on_in_env("SPARVEL_DIAG");
}

bool put_back_mode_from_env() {
  return switch_on_in_env(kPutBackVariable);
}

}  // namespace common
