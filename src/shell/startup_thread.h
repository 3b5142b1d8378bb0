// The start-up thread, on which the application manifest is built while the main thread waits.
#pragma once

#include <functional>

#include "toolkit/config.h"

namespace shell {

inline constexpr const char* kStartupThreadName = "create-app-manifest";

// Runs build on a new thread with an 8 MiB stack and the name above, and waits for it. A build
// that ends in a fatal error ends the process at once with exit code 101, after its message and
// one line saying that creating the generated application manifest failed.
toolkit::Config build_on_startup_thread(const std::function<toolkit::Config()>& build);

}  // namespace shell
