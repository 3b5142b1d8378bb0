#include <windows.h>

#include <string>

#include "common/wide_string.h"
#include "test_env.h"

namespace test_env {

namespace {

std::wstring wide_name(const char* name) {
  return std::wstring(name, name + std::char_traits<char>::length(name));
}

}  // namespace

void set_diag(const std::optional<std::string>& value, const char* name) {
  if (!value) {
    SetEnvironmentVariableW(wide_name(name).c_str(), nullptr);
    return;
  }
  const std::u16string wide = common::utf8_to_utf16(*value).value();
  SetEnvironmentVariableW(wide_name(name).c_str(), reinterpret_cast<const wchar_t*>(wide.c_str()));
}

void set_diag_invalid(const char* name) {
  const wchar_t value[] = {L'1', static_cast<wchar_t>(0xD800), L'\0'};
  SetEnvironmentVariableW(wide_name(name).c_str(), value);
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
