// The main program's hold on the agent: start it on a lock, stop it and wait for it on an unlock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "bridge/process.h"
#include "bridge/process_wide.h"
#include "common/guarded.h"

namespace bridge {

// The agent started last and not yet stopped. Whoever takes it out of AGENT closes its handles.
struct AgentRecord {
  ProcessHandle process;
  ThreadHandle primary_thread;
  PipeEnd input;
};

// {"cmd":"stop"} and one line feed: the whole command the agent is ever sent.
inline constexpr std::string_view kStopLine = "{\"cmd\":\"stop\"}\n";
static_assert(kStopLine.size() == 15);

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
// already. A failed process creation is silent.
void start_agent();

// Takes the recorded agent out, sends it the stop line, closes its input and waits for its exit.
// Returns at once when none is recorded.
void stop_agent();

// start_agent with the agent's path supplied by locate, called under AGENT's lock only when an
// agent is to be started.
void start_agent_with(const std::function<NativePath()>& locate);

// The agent's path beside our executable; fatal "current_exe parent" when it has no directory.
NativePath agent_path();

}  // namespace bridge
