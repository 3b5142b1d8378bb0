// The process figures of sparvel-bench-process, one function per subcommand; each prints one
// JSON line per figure and answers the exit code.
#pragma once

#include "bridge/process.h"

namespace bench {

int agent_cycles(const bridge::NativePath& agent, const bridge::NativePath& floor, int rounds);
int bridge_round_trips(const bridge::NativePath& floor, int rounds);
int key_latencies(int keys);

}  // namespace bench
