// Work handed to the main loop from any thread.
#pragma once

#include <functional>

namespace toolkit::gtk {

// Runs work on the main thread: at once when called there, otherwise from the main loop, after
// the work and events queued before it.
void on_main_loop(std::function<void()> work);

}  // namespace toolkit::gtk
