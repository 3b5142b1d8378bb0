// What the bridge knows of one started agent beyond its handles: whether its start has settled
// (it said "ready", or it never will), who waits for that, whether a stop was asked for it, and
// what its reader found (a "bye", the end of its output). Its record and its reader share one;
// everything but the reader's findings is read and changed on the command worker only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/line_reader.h"

namespace bridge {

// How a start ended for whoever asked for the lock: ready, or the short cause why not.
struct StartOutcome {
  bool ready = false;
  std::string cause;
};

using StartDone = std::function<void(const StartOutcome&)>;

// Why a start fails whose stop was asked (an unlock, a session lock, a page that ended) before
// the agent said "ready".
inline constexpr const char* kStoppedBeforeReady = "the lock was ended before the agent was ready";

class AgentLife {
 public:
  AgentLife() = default;
  AgentLife(const AgentLife&) = delete;
  AgentLife& operator=(const AgentLife&) = delete;

  // Runs done once the start has settled: at once when it has, else on the thread that settles it.
  void when_settled(StartDone done);
  // Settles the start; answers false, changing nothing, when it had settled already. Once a stop
  // has been asked, "ready" settles it as failed: a lock that has been ended never holds.
  bool settle(StartOutcome outcome);
  bool ready() const;

  // Marks the agent as asked to stop; from now on its start cannot settle as ready.
  void ask_stop();
  bool stop_asked() const;
  // Fails a start that has not settled yet with kStoppedBeforeReady, for a stop already asked.
  void refuse_pending_start();

  // The reader's findings: the agent said "bye" (its own clean stop), and how its output ended.
  void note_bye();
  bool said_bye() const;
  void end_output(common::LineStatus how);
  // Waits until the output has ended or the limit has passed; nullopt when it has not ended.
  std::optional<common::LineStatus> wait_output_end(std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable output_ended_;
  std::optional<StartOutcome> outcome_;
  std::vector<StartDone> waiting_;
  bool stop_asked_ = false;
  bool said_bye_ = false;
  std::optional<common::LineStatus> output_end_;
};

}  // namespace bridge
