// Threads with an explicit stack reservation and no name. A thread that cannot be started is the
// fatal error "failed to spawn thread: <system error>" on the thread that tried.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace common {

inline constexpr std::size_t kDefaultStackBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// Starts body on a new detached thread. body runs inside run_thread_body: a fatal error ends only
// that thread.
void spawn_detached(std::function<void()> body, std::size_t stack_bytes = kDefaultStackBytes);

// A started thread that one owner joins. join() waits without a time limit and answers whether
// the body ended normally (false when a fatal error ended it). The destructor joins if needed.
class JoinableThread {
 public:
  struct State;
  explicit JoinableThread(std::unique_ptr<State> state);
  JoinableThread(JoinableThread&&) noexcept;
  JoinableThread& operator=(JoinableThread&&) noexcept;
  ~JoinableThread();

  bool join();

 private:
  std::unique_ptr<State> state_;
};

// Starts body on a new thread that the caller joins. Fails like spawn_detached; on_error, when
// given, names the fatal message instead of "failed to spawn thread" (the system error follows).
JoinableThread spawn_joinable(std::function<void()> body,
                              std::size_t stack_bytes = kDefaultStackBytes,
                              const char* on_error = "failed to spawn thread");

}  // namespace common
