// The main program's hold on the agent: start it on a lock, stop it on an unlock, see it gone, and
// put back what an agent that did not end by its own clean stop left changed. All of it runs on
// the command worker (command_order.h), which alone changes AGENT; the agent's reader and the
// ready limit only queue their news there.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "bridge/agent_life.h"
#include "bridge/process.h"
#include "bridge/process_wide.h"
#include "common/guarded.h"

namespace bridge {

// How long a start has to say "ready" before it is ended by force and its settings put back; it
// is also the longest time keys can be swallowed while the page does not show a lock. A healthy
// agent is ready in milliseconds: 70-480 ms measured on two loaded cores, and a sanitizer build
// is a few times slower still. The agent's own wait for the settings journal's hold (3 s,
// kHoldWait) and its rereads of a journal that cannot be read (1 s) fit inside it, so that an
// agent held up there ends with its own reason while the bridge still listens.
inline constexpr std::chrono::milliseconds kReadyLimit{5000};

// How long an agent has, from its stop line, to restore what it changed and exit before it is
// ended by force. A normal stop takes a fraction of a second; this leaves room for a loaded
// machine while a hung agent keeps blocking input no longer than a user would wait.
inline constexpr std::chrono::milliseconds kStopLimit{5000};

// How long a start that only puts settings back has before it is ended by force: the agent's wait
// for the hold (3 s) and its rereads of a journal (1 s), with room for a loaded machine.
inline constexpr std::chrono::milliseconds kPutBackLimit{8000};

struct AgentLimits {
  std::chrono::milliseconds ready = kReadyLimit;
  std::chrono::milliseconds stop = kStopLimit;
  std::chrono::milliseconds put_back = kPutBackLimit;
};

// The agent started last and not yet stopped. Whoever takes it out of AGENT ends it and closes
// its handles.
struct AgentRecord {
  ProcessHandle process;
  ThreadHandle primary_thread;
  PipeEnd input;
  std::shared_ptr<AgentLife> life;  // shared with its reader
  NativePath path;                  // started from here again to put its settings back
  AgentLimits limits;
};

// {"cmd":"stop"} and one line feed: the whole command the agent is ever sent.
inline constexpr std::string_view kStopLine = "{\"cmd\":\"stop\"}\n";
static_assert(kStopLine.size() == 15);

// Changed on the command worker only; other threads may look.
inline Immortal<common::Guarded<std::optional<AgentRecord>>> AGENT{"AGENT"};
// Set once the program is closing: no agent is started from then on.
inline std::atomic<bool> CLOSING{false};

// The calls below do their work on the command worker, in order after everything asked before,
// and return once it is done (at once, when called on the worker); never call them on the
// window's thread, which queues them with run_in_order instead.

// Makes sure an agent is recorded: starts one beside our executable unless one is recorded
// already. Returns without waiting for the agent's "ready"; done is told later, on the worker,
// once that agent has said "ready", or why it will not: it could not be created, its output ended
// (or could not be read) before "ready", "ready" did not come within the ready limit (that agent
// is then ended by force and its settings put back), a stop came first, or the program is
// closing. The reason of a failure goes to standard error. done must not wait for the worker.
void start_agent(StartDone done = {});

// start_agent with the agent's path supplied by locate, called only when an agent is to be
// started, and with its own limits.
void start_agent_with(const std::function<NativePath()>& locate, StartDone done = {},
                      AgentLimits limits = {});

// Takes the recorded agent out, sends it the stop line, closes its input and waits for its exit,
// ending it by force when it has not exited within its stop limit; an agent that did not end by
// its own clean stop then has its settings put back. Returns at once when none is recorded.
void stop_agent();

// The start that only puts back what a settings journal holds, made when the program starts
// (locate, and limit for its end, as for an agent); it waits for any stop asked before it.
void put_back_settings(const std::function<NativePath()>& locate = {},
                       std::chrono::milliseconds limit = kPutBackLimit);

// For the window's thread: put_back_settings queued, returning at once.
void put_back_settings_in_order();

// The program is closing: no agent starts any more, and the recorded one is stopped after the job
// the worker is doing; waits for that no longer than kExitLimit.
void stop_agents_at_exit();

// The job in hand (a stop with its end by force and its put-back) and then the exit's own stop.
inline constexpr std::chrono::milliseconds kExitLimit =
    2 * (kStopLimit + kPutBackLimit) + std::chrono::seconds(4);

// On the worker only: takes life's agent out of AGENT when it is still the recorded one, marks its
// stop asked and refuses a lock still waiting for its "ready".
std::optional<AgentRecord> take_agent_of(const AgentLife& life);
bool is_recorded(const AgentLife& life);

// The agent's path beside our executable; fatal "current_exe parent" when it has no directory.
NativePath agent_path();

}  // namespace bridge
