// Threads with an explicit stack reservation and, if asked, a name. A thread that cannot be
// started is the fatal error "failed to spawn thread: <system error>" on the thread that tried.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace common {

inline constexpr std::size_t kDefaultStackBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// The name debuggers and the system's thread lists show, set by the thread itself before its
// body runs, where the system can name threads. Empty: the thread keeps the name it starts with.
// Linux keeps 15 bytes of a name; a longer one is cut there, never inside a UTF-8 character.
struct ThreadName {
  std::string text;
};

// Starts body on a new detached thread. body runs inside run_thread_body: a fatal error ends only
// that thread.
void spawn_detached(std::function<void()> body, std::size_t stack_bytes = kDefaultStackBytes,
                    const ThreadName& name = {});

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
                              const char* on_error = "failed to spawn thread",
                              const ThreadName& name = {});

}  // namespace common
