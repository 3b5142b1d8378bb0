// The real sparvel-hook.exe beside the test executable, started as the main program starts it:
// anonymous pipes on its standard input and output (our ends not inheritable), standard error
// inherited. A thread collects everything the agent writes.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace agent_win32_test {

inline constexpr char kReadyLine[] = "{\"event\":\"ready\"}\n";
inline constexpr char kByeLine[] = "{\"event\":\"bye\"}\n";
inline constexpr char kStopLine[] = "{\"cmd\":\"stop\"}\n";

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept;
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The agent's session-watch window: top-level and never shown, so that it hears the end of the
// session. Null when there is none.
HWND find_session_window();

// Sends one message (SendMessageTimeoutW, 10 s at most) and answers the window procedure's
// result, or nothing when it did not answer.
std::optional<LRESULT> send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam = 0);

class AgentProcess {
 public:
  AgentProcess();  // started() tells whether the process was created
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;
  ~AgentProcess();  // closes the input; ends an agent that does not exit within the time limit

  bool started() const { return static_cast<bool>(process_); }
  HANDLE process() const { return process_.get(); }

  // Waits (30 s at most) until the output holds `text` or has ended; answers whether it holds it.
  bool wait_for_output(const std::string& text);
  void write(const std::string& text);
  // Stops reading the agent's output (after the read in progress), so that its pipe fills, or
  // reads on again.
  void hold_output(bool held);
  void close_input() { input_.reset(); }
  // Ends the agent from outside, as a crash or the task manager would, and waits for its end.
  void kill();

  // The exit code, or nothing when the agent did not end within 30 s.
  std::optional<DWORD> wait_exit();
  // Everything the agent wrote; call after it has ended.
  std::string all_output();

 private:
  void collect_output();

  Handle input_;
  Handle output_;
  Handle process_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string collected_;
  bool ended_ = false;
  bool held_ = false;
};

}  // namespace agent_win32_test
