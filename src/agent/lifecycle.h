// The agent's whole life on its main thread: start-up, the command loop, the stop sequence.
#pragma once

#include "common/line_reader.h"

namespace agent {

// Runs the agent over the given command input and answers the exit code (0). In diagnostic mode
// no system setting is read or changed. A fatal error first puts back, best effort, what had
// already been changed, then leaves as FatalError.
int run_agent(bool diag, common::ByteSource input);

}  // namespace agent
