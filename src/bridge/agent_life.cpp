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
  // Outside the lock: an answer may call back into the bridge.
  for (const StartDone& done : waiting) done(outcome);
  return true;
}

bool AgentLife::ready() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return outcome_ && outcome_->ready;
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

void AgentLife::note_bye() {
  std::lock_guard<std::mutex> hold(mutex_);
  said_bye_ = true;
}

bool AgentLife::said_bye() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return said_bye_;
}

void AgentLife::end_output(common::LineStatus how) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    output_end_ = how;
  }
  output_ended_.notify_all();
}

std::optional<common::LineStatus> AgentLife::wait_output_end(
    std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> hold(mutex_);
  output_ended_.wait_for(hold, limit, [this] { return output_end_.has_value(); });
  return output_end_;
}

}  // namespace bridge
