// The shell's default action for the address, as the user's system has registered it.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "common/wide_string.h"
#include "shell/open_url.h"

namespace shell {

void launch_default_handler(std::string_view address) {
  auto wide = common::utf8_to_utf16(address);
  if (!wide) return;
  std::wstring file(wide->begin(), wide->end());
  ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace shell
