#include "bridge/agent_life.h"

#include <utility>

namespace bridge {

void AgentLife::when_settled(StartDone done) {
  if (!done) return;
  StartOutcome outcome;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!outcome_) {
      waiting_.push_back(std::move(done));
      return;
    }
    outcome = *outcome_;
  }
  done(outcome);
}

bool AgentLife::settle(StartOutcome outcome) {
  std::vector<StartDone> waiting;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (outcome_) return false;
    if (outcome.ready && stop_asked_) outcome = StartOutcome{false, kStoppedBeforeReady};
    outcome_ = outcome;
    waiting.swap(waiting_);
  }
  settled_.notify_all();
  // Outside the lock: an answer may call back into the bridge.
  for (const StartDone& done : waiting) done(outcome);
  return true;
}

bool AgentLife::ready() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return outcome_ && outcome_->ready;
}

bool AgentLife::wait_settled(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> hold(mutex_);
  return settled_.wait_for(hold, limit, [this] { return outcome_.has_value(); });
}

void AgentLife::ask_stop() {
  std::lock_guard<std::mutex> hold(mutex_);
  stop_asked_ = true;
}

void AgentLife::refuse_pending_start() {
  settle(StartOutcome{false, kStoppedBeforeReady});
}

bool AgentLife::stop_asked() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return stop_asked_;
}

}  // namespace bridge
