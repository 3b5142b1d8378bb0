#include "bridge/agent_outcome.h"

#include <optional>
#include <utility>

#include "bridge/agent_control.h"
#include "bridge/agent_stop.h"
#include "bridge/command_order.h"
#include "bridge/key_forwarding.h"
#include "common/fatal.h"

namespace bridge {

namespace {

constexpr const char* kNotReadyInTime = "the agent was not ready in time";
constexpr const char* kEndedBeforeReady = "the agent ended before it was ready";
constexpr const char* kUnreadableBeforeReady = "the agent's output could not be read";

// Settles life as failed; only the call that settles it reports.
void fail_start(AgentLife& life, const std::string& cause, const std::string& detail = {}) {
  if (life.settle(StartOutcome{false, cause})) report_failed_start(cause, detail);
}

const char* unreadable_cause(common::LineStatus how) {
  return how == common::LineStatus::invalid_utf8 ? "it is not UTF-8" : "a read failed";
}

void on_output_ended(const std::shared_ptr<AgentLife>& life, common::LineStatus how) {
  if (!is_recorded(*life)) return;
  const bool unreadable = how != common::LineStatus::end;
  if (!life->ready()) {
    fail_start(*life, unreadable ? kUnreadableBeforeReady : kEndedBeforeReady);
  } else {
    // The page leaves its locked screen by itself: no agent holds the lock any more.
    emit_auto_unlock();
    if (unreadable) {
      report(std::string("the agent's output could not be read (") + unreadable_cause(how) +
             "); the agent is stopped");
    }
  }
  // It may still run, with nobody reading what it writes: the stop line and the closed input end
  // it, and the rule for an end that was not its own clean stop follows.
  if (std::optional<AgentRecord> record = take_agent_of(*life)) {
    end_taken_agent(std::move(*record), Ending::stop);
  }
}

}  // namespace

void report_failed_start(const std::string& cause, const std::string& detail) {
  common::write_fatal_message("sparvel: lock failed: " + cause +
                              (detail.empty() ? "" : ": " + detail));
}

void tell_ready(std::shared_ptr<AgentLife> life) {
  // A stop taken before it came has refused the start already; this settle then changes nothing.
  run_in_order([life = std::move(life)] { life->settle(StartOutcome{true, {}}); });
}

void tell_session_lock(std::shared_ptr<AgentLife> life) {
  run_in_order([life = std::move(life)] {
    if (std::optional<AgentRecord> record = take_agent_of(*life)) {
      end_taken_agent(std::move(*record), Ending::stop);
    }
  });
}

void tell_output_ended(std::shared_ptr<AgentLife> life, common::LineStatus how) {
  run_in_order([life = std::move(life), how] { on_output_ended(life, how); });
}

void watch_for_ready(std::shared_ptr<AgentLife> life, std::chrono::milliseconds limit) {
  run_in_order_after(limit, [life = std::move(life), limit] {
    // "ready" queued before this has settled the start; a stop before it has taken the agent.
    if (life->ready() || !is_recorded(*life)) return;
    fail_start(*life, kNotReadyInTime,
               "no \"ready\" within " + std::to_string(limit.count()) + " ms");
    if (std::optional<AgentRecord> record = take_agent_of(*life)) {
      end_taken_agent(std::move(*record), Ending::force);
    }
  });
}

}  // namespace bridge
