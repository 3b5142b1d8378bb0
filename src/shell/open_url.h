// Opening a web address with the user's default handler.
#pragma once

#include <string_view>

namespace shell {

// True for an absolute "http" or "https" address with a host and no control characters,
// blanks or NULs: the only texts shell_open_url hands to the desktop.
bool is_openable_web_address(std::string_view text) noexcept;

// Opens text with the desktop's default handler for its scheme, without waiting for it and
// without any shell or command line built from the text. Anything but a web address opens
// nothing. No failure is reported.
void shell_open_url(std::string_view text);

// The platform's launcher (url_launcher_gtk.cpp, url_launcher_win32.cpp); given only addresses
// that passed is_openable_web_address.
void launch_default_handler(std::string_view address);

}  // namespace shell
