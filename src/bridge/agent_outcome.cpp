#include "bridge/agent_outcome.h"

#include <utility>

#include "bridge/agent_control.h"
#include "bridge/key_forwarding.h"
#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace bridge {

namespace {

constexpr const char* kNotReadyInTime = "the agent was not ready in time";
constexpr const char* kEndedBeforeReady = "the agent ended before it was ready";
constexpr const char* kUnreadableBeforeReady = "the agent's output could not be read";

// Settles life as failed; only the call that settles it reports.
void fail_start(AgentLife& life, const std::string& cause, const std::string& detail = {}) {
  if (life.settle(StartOutcome{false, cause})) report_failed_start(cause, detail);
}

}  // namespace

void report_failed_start(const std::string& cause, const std::string& detail) {
  common::write_fatal_message("sparvel: lock failed: " + cause +
                              (detail.empty() ? "" : ": " + detail));
}

void watch_for_ready(std::shared_ptr<AgentLife> life, std::chrono::milliseconds limit) {
  common::spawn_detached([life = std::move(life), limit] {
    if (life->wait_settled(limit)) return;
    fail_start(*life, kNotReadyInTime,
               "no \"ready\" within " + std::to_string(limit.count()) + " ms");
    stop_agent_of(life);
  });
}

void agent_output_ended(const std::shared_ptr<AgentLife>& life, common::LineStatus how) {
  if (!life->ready() && life->stop_asked()) {
    // An unlock or a session lock came first: nothing failed that anyone needs to read about.
    life->settle(StartOutcome{false, kStoppedBeforeReady});
    return;
  }
  if (!life->ready()) {
    fail_start(*life, how == common::LineStatus::end ? kEndedBeforeReady : kUnreadableBeforeReady);
    // Unreadable, it may still run and block input while nobody is told: it is stopped too.
    stop_agent_of(life);
    return;
  }
  // An agent that cannot be read any more still runs and obeys the next unlock.
  if (how != common::LineStatus::end) return;
  take_ended_agent(life, emit_auto_unlock);
}

}  // namespace bridge
