// The main program's hold on the agent: start it on a lock, stop it on an unlock and see it gone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "bridge/agent_life.h"
#include "bridge/process.h"
#include "bridge/process_wide.h"
#include "common/guarded.h"

namespace bridge {

// How long a start waits for the agent's "ready" line before it gives the agent up.
inline constexpr std::chrono::milliseconds kReadyLimit{10000};

// How long an agent has, from its stop line, to restore what it changed and exit before it is
// ended by force. A normal stop takes a fraction of a second; this leaves room for a loaded
// machine while a hung agent keeps blocking input no longer than a user would wait.
inline constexpr std::chrono::milliseconds kStopLimit{5000};

struct AgentLimits {
  std::chrono::milliseconds ready = kReadyLimit;
  std::chrono::milliseconds stop = kStopLimit;
};

// The agent started last and not yet stopped. Whoever takes it out of AGENT stops it and closes
// its handles.
struct AgentRecord {
  ProcessHandle process;
  ThreadHandle primary_thread;
  PipeEnd input;
  std::shared_ptr<AgentLife> life;  // shared with its reader and its ready watch
  NativePath path;                  // started once more from here after an end by force
  std::chrono::milliseconds stop_limit = kStopLimit;
};

// {"cmd":"stop"} and one line feed: the whole command the agent is ever sent.
inline constexpr std::string_view kStopLine = "{\"cmd\":\"stop\"}\n";
static_assert(kStopLine.size() == 15);

// Agents taken out of AGENT whose exit (and, after an end by force, the start that puts their
// settings back) is still awaited. A start waits for them to be gone, so two agents of this
// program never overlap.
class ExitingAgents {
 public:
  void add();
  void remove();
  bool none();
  void wait_until_none();
  // Answers whether none is left within limit.
  bool wait_until_none_for(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

inline Immortal<common::Guarded<std::optional<AgentRecord>>> AGENT{"AGENT"};
inline Immortal<ExitingAgents> EXITING_AGENTS;
// Set once the program is closing: no agent is started from then on.
inline std::atomic<bool> CLOSING{false};

// Makes sure an agent is recorded: starts one beside our executable unless one is recorded
// already, after any agent of ours that is still exiting has gone. Returns without waiting for
// the agent's "ready"; done is told later, from any thread, once that agent has said "ready", or
// why it will not: it could not be created, its output ended before "ready", "ready" did not come
// within the limit (that agent is then stopped in the background), or a stop came first. The
// reason of a failure goes to standard error. done may run while AGENT's lock is held: it must
// not start or stop an agent itself. It waits for exiting agents, so it never runs on the window's
// thread (see command_order.h).
void start_agent(StartDone done = {});

// Takes the recorded agent out, sends it the stop line, closes its input and waits for its exit,
// ending it by force when it has not exited within its stop limit. Returns at once when none is
// recorded.
void stop_agent();

// stop_agent for the agent of life only: answers false, doing nothing, when another agent or
// none is recorded.
bool stop_agent_of(const std::shared_ptr<AgentLife>& life);

// For an agent whose output has ended by itself: when it is still the recorded one and no stop
// was asked for it, takes it out, runs taken and then stops it; answers whether it did.
bool take_ended_agent(const std::shared_ptr<AgentLife>& life, const std::function<void()>& taken);

// start_agent with the agent's path supplied by locate, called under AGENT's lock only when an
// agent is to be started, and with its own limits.
void start_agent_with(const std::function<NativePath()>& locate, StartDone done = {},
                      AgentLimits limits = {});

// The program is closing: no agent starts any more, the recorded one is stopped, and every
// agent still exiting is waited for (each is bounded by its stop limit).
void stop_agents_at_exit();

// The agent's path beside our executable; fatal "current_exe parent" when it has no directory.
NativePath agent_path();

}  // namespace bridge
