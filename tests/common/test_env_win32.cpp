#include <windows.h>

#include "common/wide_string.h"
#include "test_env.h"

namespace test_env {

void set_diag(const std::optional<std::string>& value) {
  if (!value) {
    SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr);
    return;
  }
  const std::u16string wide = common::utf8_to_utf16(*value).value();
  SetEnvironmentVariableW(L"SPARVEL_DIAG", reinterpret_cast<const wchar_t*>(wide.c_str()));
}

void set_diag_invalid() {
  const wchar_t value[] = {L'1', static_cast<wchar_t>(0xD800), L'\0'};
  SetEnvironmentVariableW(L"SPARVEL_DIAG", value);
}

}  // namespace test_env
