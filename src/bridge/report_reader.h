// The reader of the agent's report lines: key reports go to the key queue, a session lock sends
// "auto-unlock" at once, "bye" is noted in the agent's life, and "ready", the session lock and
// the end of the output are queued on the command worker, which decides what follows.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <variant>

#include "bridge/agent_life.h"
#include "bridge/key_forwarding.h"
#include "bridge/process.h"
#include "common/line_reader.h"

namespace bridge {

// The agent's lines are at most 44 bytes; a longer line than this is skipped, reading goes on.
inline constexpr std::size_t kMaxReportLineBytes = 64 * 1024;

struct SessionLock {
  friend bool operator==(const SessionLock&, const SessionLock&) = default;
};

struct Ready {
  friend bool operator==(const Ready&, const Ready&) = default;
};

struct Bye {
  friend bool operator==(const Bye&, const Bye&) = default;
};

// What one report line asks of the bridge: nothing, a key pair, the session-lock handling, the
// news that the agent is ready, or that it has ended its lock by its own clean stop.
using Report = std::variant<std::monostate, KeyPair, SessionLock, Ready, Bye>;

// Interprets one line whose terminator is already removed.
Report interpret_report_line(std::string_view line);

// Reads lines from source until its end, a read error or a line that is not valid UTF-8, acting
// on each one for the agent of life; answers how the reading ended.
common::LineStatus read_reports(common::ByteSource source, const std::shared_ptr<AgentLife>& life);

// Reader thread body: reads the agent's output, closes the read end when the reading ends (so an
// agent whose output cannot be read finds its writes failing rather than a full pipe), then
// notes how it ended in the agent's life and queues that news.
void read_agent_output(PipeEnd output, std::shared_ptr<AgentLife> life);

}  // namespace bridge
