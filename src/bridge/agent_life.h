// What the bridge knows of one started agent beyond its handles: whether its start has settled
// (it said "ready", or it never will), who waits for that, and whether a stop was asked for it.
// Its record, its reader and its ready watch share one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  // Waits until the start has settled or the limit has passed; answers whether it has settled.
  bool wait_settled(std::chrono::milliseconds limit) const;

  // Marks the agent as asked to stop; from now on its start cannot settle as ready.
  void ask_stop();
  bool stop_asked() const;
  // Fails a start that has not settled yet with kStoppedBeforeReady, for a stop already asked.
  void refuse_pending_start();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  std::optional<StartOutcome> outcome_;
  std::vector<StartDone> waiting_;
  bool stop_asked_ = false;
};

}  // namespace bridge
