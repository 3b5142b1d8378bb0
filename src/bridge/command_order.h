// The bridge's work for the page's commands (lock, unlock, the end of a page) runs off the
// window's thread, on one worker, one job at a time in the order asked: the window never waits
// for an agent, and a lock never overtakes the unlock asked before it.
#pragma once

#include <functional>

namespace bridge {

// Queues job for the worker, which starts with the first job. A fatal error in a job ends only
// that job (its message goes to standard error); the worker goes on with the next one.
void run_in_order(std::function<void()> job);

}  // namespace bridge
