// What the agent's reader and the ready limit tell the bridge about one agent, each queued on the
// command worker and acted on there, in order with the page's commands: "ready" settles the lock's
// start; a session lock stops the agent; the end of its output (it ended, or it can no longer be
// read) fails a start still waiting for "ready", or ends the lock with "auto-unlock" to the page,
// and stops it; no "ready" within the limit ends it by force. News of an agent that is no longer
// the recorded one is dropped, so a decision about one agent is only ever made once.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "bridge/agent_life.h"
#include "common/line_reader.h"

namespace bridge {

// "sparvel: lock failed: <cause>: <detail>" on standard error (without ": <detail>" when empty).
void report_failed_start(const std::string& cause, const std::string& detail = {});

// From the reader's thread; each queues its work and returns.
void tell_ready(std::shared_ptr<AgentLife> life);
void tell_session_lock(std::shared_ptr<AgentLife> life);
void tell_output_ended(std::shared_ptr<AgentLife> life, common::LineStatus how);

// From the worker at the start: the ready limit's news, queued for when it has passed.
void watch_for_ready(std::shared_ptr<AgentLife> life, std::chrono::milliseconds limit);

}  // namespace bridge
