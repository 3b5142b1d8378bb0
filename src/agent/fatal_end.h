// How the agent ends after a failure inside a procedure that the window system calls: nothing may
// leave such a procedure, so the process ends at once, after a best-effort restore.
#pragma once

#include <string>

namespace agent {

[[noreturn]] void end_agent_now(const std::string& message) noexcept;

// For the catch blocks of those procedures: the message of the exception in flight.
[[noreturn]] void end_agent_on_current_exception() noexcept;

// Makes std::terminate end the agent in the same way: an exception that leaves a thread's body or
// a noexcept function (exhausted memory on the key reporter or hook thread, a failing mutex)
// would otherwise skip the restore.
void end_agent_on_terminate();

}  // namespace agent
