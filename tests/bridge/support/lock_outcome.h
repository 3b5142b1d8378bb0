// Starting an agent as the page's lock does, and waiting for what the lock is told.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "bridge/agent_control.h"
#include "support/wait.h"

namespace bridge_test {

// Starts through the bridge and waits until the start has settled; a start that never settles
// shows as a failure with the cause "(no outcome)".
inline bridge::StartOutcome lock_with(const std::function<bridge::NativePath()>& locate,
                                      bridge::AgentLimits limits = {}) {
  auto told = std::make_shared<std::promise<bridge::StartOutcome>>();
  std::future<bridge::StartOutcome> outcome = told->get_future();
  bridge::start_agent_with(
      locate, [told](const bridge::StartOutcome& o) { told->set_value(o); }, limits);
  if (outcome.wait_for(kPatience) != std::future_status::ready) return {false, "(no outcome)"};
  return outcome.get();
}

}  // namespace bridge_test
