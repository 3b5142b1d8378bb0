// A thread with a message loop on a test's desktop, like the agent's hook thread: it sets up what
// it is told (hooks, hot keys, a session window), then runs get_message / dispatch until WM_QUIT,
// keeping every message it was given. The test hook and window procedures record what they saw.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "simdesk/desktop.h"

namespace simdesk_test {

// One call of a test procedure, on whichever thread the desktop made it.
struct Seen {
  std::uint32_t thread = 0;
  std::uint32_t message = 0;
  std::uint32_t vk = 0;      // keyboard hook
  bool injected = false;     // mouse hook
  std::uint64_t wparam = 0;  // window procedure
  friend bool operator==(const Seen&, const Seen&) = default;
};

// What the test procedures recorded, and which key and mouse messages the hooks swallow.
struct Recorder {
  std::mutex mutex;
  std::vector<Seen> hooks;
  std::vector<Seen> window_calls;
  std::vector<std::uint32_t> swallowed_vks;
  std::vector<std::uint32_t> swallowed_mouse;
};

Recorder& recorder();
void clear_recorder();

struct LoopSetup {
  bool keyboard_hook = true;
  bool mouse_hook = true;
  std::vector<simdesk::HotKey> hotkeys =
      {};  // id, modifiers and vk; the loop's thread registers them
  bool window = false;
  bool notify = false;
  bool top_level = false;  // the window: top-level, else message-only
};

class MessageLoop {
 public:
  MessageLoop(simdesk::Desktop& desktop, LoopSetup setup);
  ~MessageLoop();  // posts WM_QUIT unless the loop has ended, and joins
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  std::uint32_t thread_id() const { return thread_id_; }
  void* window() const { return window_; }

  // Returns once the loop has taken every message posted to it before this call.
  void sync();
  // The messages get_message returned (sync markers left out), and its final answer once ended.
  std::vector<simdesk::ThreadMessage> messages();
  int join();

 private:
  void run(LoopSetup setup);

  simdesk::Desktop& desktop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::uint64_t synced_ = 0;
  std::uint64_t next_marker_ = 0;
  std::vector<simdesk::ThreadMessage> messages_;
  std::uint32_t thread_id_ = 0;
  void* window_ = nullptr;
  int result_ = 1;
  std::thread thread_;
};

}  // namespace simdesk_test
