// The desktop's default handler for the address's scheme, through GIO: no shell, no command line.
#include <gio/gio.h>

#include <string>

#include "shell/open_url.h"

namespace shell {

void launch_default_handler(std::string_view address) {
  std::string uri(address);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) g_clear_error(&error);
}

}  // namespace shell
