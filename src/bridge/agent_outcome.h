// How a started agent's start settles and how its end by itself is noticed: the watch for its
// "ready" line, the end of its output, and the reason of a failed lock on standard error.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "bridge/agent_life.h"
#include "common/line_reader.h"

namespace bridge {

// "sparvel: lock failed: <cause>: <detail>" on standard error (without ": <detail>" when empty).
void report_failed_start(const std::string& cause, const std::string& detail = {});

// From a thread of its own: when life's start has not settled within limit, fails it and stops
// that agent there.
void watch_for_ready(std::shared_ptr<AgentLife> life, std::chrono::milliseconds limit);

// The reader of life's agent has stopped reading, as how says. Before "ready" the start fails
// (quietly when a stop had been asked) and the agent is stopped; after it, an output that ended
// while the agent was still recorded, with no stop asked, clears the record and tells the page
// "auto-unlock".
void agent_output_ended(const std::shared_ptr<AgentLife>& life, common::LineStatus how);

}  // namespace bridge
