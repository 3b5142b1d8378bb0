// What the reliability tests share: a stand-in desktop of the test's own, the page as a recording
// event sink that can be held, and counts of what the process holds, read from /proc.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/agent_control.h"
#include "bridge/key_forwarding.h"
#include "reply_print.h"
#include "simdesk/event.h"
#include "simdesk/protocol.h"
#include "simdesk/state.h"
#include "support/report_print.h"
#include "toolkit/app_handle.h"

namespace rel {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a wait may last before the test gives up on it: far beyond what a loaded two-core
// machine needs, so that only a hang reaches it.
inline constexpr std::chrono::milliseconds kPatience = 60s;

// Polls until done() holds or the time is up; answers the last result.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// A stand-in desktop in a fresh temporary folder, named by SPARVEL_SIMDESK for this process and
// every agent it starts, set to the clean state with empty logs; removed at the end.
class Desk {
 public:
  Desk();
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  const fs::path& dir() const { return dir_; }
  simdesk::DeskState state() const;
  std::string describe() const;  // the state as JSON, for a failing assertion
  // The clean state again, except the lasting execution state, which asks for nothing.
  bool restored() const;
  // Power button, sleep button and lid at 0 for AC and DC, as during a lock.
  bool power_actions_zero() const;
  bool hooks_listening() const;  // the agent's socket answers with both hooks installed
  bool wait_hooks() const;
  std::optional<simdesk::Reply> key(std::uint32_t vk, bool down = true) const;
  std::vector<std::string> delivered() const;

 private:
  fs::path root_;
  fs::path dir_;
  simdesk::DeskState clean_;
};

// A reply's outcome; nullopt when the desktop gave no answer.
std::optional<simdesk::Outcome> outcome(const std::optional<simdesk::Reply>& reply);

// The page: every event the bridge emits, in order. hold() makes the next "hook-key" emission
// wait until release(), so pairs pile up in the bridge's queue.
class PageSink {
 public:
  toolkit::AppHandle handle();
  std::vector<bridge::KeyPair> keys();
  std::size_t count(const std::string& event);
  void hold();
  void release();

 private:
  void record(const std::string& event, const std::string& payload);
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<std::pair<std::string, std::string>> events_;
};

// The one page of the test process, its key forwarding started on first use.
PageSink& page();

// A lock as the page sends it: starts the agent (sparvel-hook beside this program unless locate
// says otherwise) and waits for what the lock is told.
bridge::StartOutcome lock(const std::function<bridge::NativePath()>& locate = bridge::agent_path);

// A program built beside this test program (bin/).
fs::path sibling_program(const std::string& name);

struct Holdings {
  std::size_t fds = 0;
  std::size_t threads = 0;
  std::size_t children = 0;  // zombies included
  friend bool operator==(const Holdings&, const Holdings&) = default;
};
Holdings holdings();
std::string describe(const Holdings& h);

// Resident set size of a process in KiB; 0 when it cannot be read.
std::size_t rss_kib(pid_t pid);

// A process that has exited: its exit status; nullopt when it has not within the limit.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit = kPatience);

void set_env(const char* name, const std::string& value);
void unset_env(const char* name);

}  // namespace rel
