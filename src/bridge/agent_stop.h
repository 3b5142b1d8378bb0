// The end of one agent that has been taken out of AGENT, and the one rule for what follows it: an
// agent that did not end by its own clean stop ("bye", then exit code 0) has its settings put back
// at once by a start that only puts back, and standard error says how it ended. A stop sends the
// stop line and closes the agent's input; an agent that has not exited within its stop limit is
// ended by force (its hooks go with its process). An agent that has had its time already (no
// "ready" within the ready limit) is ended by force at once.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "bridge/agent_control.h"

namespace bridge {

enum class Ending { stop, force };

// On the command worker. Returns once the agent has exited and any put-back has ended.
void end_taken_agent(AgentRecord record, Ending ending);

// Starts the agent at path only to put back what the settings journal holds, and waits for it,
// ending it by force after limit. A put-back that cannot be started, is ended by force or does not
// end with exit code 0 is reported on standard error.
void put_back_from(const NativePath& path, std::chrono::milliseconds limit);

// "sparvel: <text>" on standard error.
void report(const std::string& text);

}  // namespace bridge
