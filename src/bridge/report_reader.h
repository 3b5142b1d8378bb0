// The reader of the agent's report lines: key reports go to the key queue, a session lock sends
// "auto-unlock" and stops the agent on a thread of its own.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "bridge/key_forwarding.h"
#include "bridge/process.h"
#include "common/line_reader.h"

namespace bridge {

// The agent's lines are at most 44 bytes; a longer line than this is skipped, reading goes on.
inline constexpr std::size_t kMaxReportLineBytes = 64 * 1024;

struct SessionLock {
  friend bool operator==(const SessionLock&, const SessionLock&) = default;
};

// What one report line asks of the bridge: nothing, a key pair, or the session-lock handling.
using Report = std::variant<std::monostate, KeyPair, SessionLock>;

// Interprets one line whose terminator is already removed.
Report interpret_report_line(std::string_view line);

// Reads lines from source until its end, a read error or a line that is not valid UTF-8, acting
// on each one.
void read_reports(common::ByteSource source);

// Reader thread body: reads the agent's output and closes the read end when the reading ends.
void read_agent_output(PipeEnd output);

// Stopper thread body: stops the agent once.
void stop_agent_in_background();

}  // namespace bridge
