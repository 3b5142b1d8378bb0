// Stopping one agent that has been taken out of AGENT: the stop line, the end of its input and
// the wait for its exit. An agent that has not exited within its stop limit is ended by force
// (its hooks go with its process), and then started once more with its stop line already
// written, so that it puts back at once what its settings journal holds and ends right after
// "ready". That second start is made once: if it does not end either, it is ended by force too.
#pragma once

#include "bridge/agent_control.h"

namespace bridge {

// Returns once the agent has exited, by itself or by force, and any put-back start has ended.
void stop_taken_agent(AgentRecord record);

}  // namespace bridge
