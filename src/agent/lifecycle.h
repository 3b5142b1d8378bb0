// The agent's whole life on its main thread: start-up, the command loop, the stop sequence.
#pragma once

#include "common/line_reader.h"

namespace agent {

// Runs the agent over the given command input and answers the exit code (0). In diagnostic mode
// no system setting is read or changed. A fatal error first puts back, best effort, what had
// already been changed, then leaves as FatalError.
int run_agent(bool diag, common::ByteSource input);

// The start the bridge makes after an agent ended uncleanly, and when it starts: takes the
// journal's hold, puts back what the journal holds (nothing when there is none), gives the hold
// up, reports "bye" and answers 0; after a journal that was left it also frees the cursor's clip.
// It changes no other setting, installs no hook, never says "ready" and reads no input. A fatal
// error leaves as FatalError; nothing was changed to restore.
int run_put_back();

}  // namespace agent
