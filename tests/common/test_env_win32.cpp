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

std::optional<std::string> this_thread_name() {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
  if (found == nullptr) return std::nullopt;
  const auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void (*)()>(found));
  PWSTR text = nullptr;
  if (FAILED(get(GetCurrentThread(), &text))) return std::nullopt;
  const std::optional<std::string> name =
      common::utf16_to_utf8(reinterpret_cast<const char16_t*>(text));
  LocalFree(text);
  return name;
}

}  // namespace test_env
