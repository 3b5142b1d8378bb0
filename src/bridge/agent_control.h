// The main program's hold on the agent: start it on a lock, stop it and wait for it on an unlock.
#pragma once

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

// The agent started last and not yet stopped. Whoever takes it out of AGENT closes its handles.
struct AgentRecord {
  ProcessHandle process;
  ThreadHandle primary_thread;
  PipeEnd input;
  std::shared_ptr<AgentLife> life;  // shared with its reader and its ready watch
};

// {"cmd":"stop"} and one line feed: the whole command the agent is ever sent.
inline constexpr std::string_view kStopLine = "{\"cmd\":\"stop\"}\n";
static_assert(kStopLine.size() == 15);

// How long a start waits for the agent's "ready" line before it gives the agent up.
inline constexpr std::chrono::milliseconds kReadyLimit{10000};

// Agents taken out of AGENT whose exit is still awaited. A start waits for them to be gone, so
// two agents never overlap: both would save and restore the same system settings, and the later
// one would keep the earlier one's "do nothing" power actions as the originals.
class ExitingAgents {
 public:
  void add();
  void remove();
  void wait_until_none();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

inline Immortal<common::Guarded<std::optional<AgentRecord>>> AGENT{"AGENT"};
inline Immortal<ExitingAgents> EXITING_AGENTS;

// Makes sure an agent is recorded: starts one beside our executable unless one is recorded
// already. Returns without waiting for the agent; done is told later, from any thread, once that
// agent has said "ready", or why it will not: it could not be created, its output ended before
// "ready", or "ready" did not come within the limit (that agent is then stopped in the
// background). The reason of a failure goes to standard error.
void start_agent(StartDone done = {});

// Takes the recorded agent out, sends it the stop line, closes its input and waits for its exit.
// Returns at once when none is recorded.
void stop_agent();

// stop_agent for the agent of life only: answers false, doing nothing, when another agent or
// none is recorded.
bool stop_agent_of(const std::shared_ptr<AgentLife>& life);

// For an agent whose output has ended by itself: when it is still the recorded one and no stop
// was asked for it, takes it out, runs taken and then stops it; answers whether it did.
bool take_ended_agent(const std::shared_ptr<AgentLife>& life, const std::function<void()>& taken);

// start_agent with the agent's path supplied by locate, called under AGENT's lock only when an
// agent is to be started, and with the time it has to say "ready".
void start_agent_with(const std::function<NativePath()>& locate, StartDone done = {},
                      std::chrono::milliseconds ready_limit = kReadyLimit);

// The agent's path beside our executable; fatal "current_exe parent" when it has no directory.
NativePath agent_path();

}  // namespace bridge
