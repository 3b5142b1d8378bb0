// The one model for broken invariants: fatal() throws, and every thread entry point decides what
// that means for its thread (end the thread, or end the program with exit code 101).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace common {

inline constexpr int kFatalExitCode = 101;

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fatal(const std::string& message);

// The text of the calling thread's last system error (errno, or GetLastError() on Windows),
// for messages such as "failed to spawn thread: <text>".
std::string last_system_error();
std::string system_error_text(int code);

// Writes "<message>\n" to standard error, unbuffered, ignoring every failure.
void write_fatal_message(const std::string& message) noexcept;

// Runs body; a FatalError that escapes it is written to standard error and the thread goes on
// (returns false). Used by every thread entry point.
bool run_thread_body(const std::function<void()>& body) noexcept;

// For main(): runs body and returns its result; a FatalError becomes exit code 101.
int run_main(const std::function<int()>& body) noexcept;

}  // namespace common
