// Report lines on standard output: one compact JSON object per line, members sorted by name.
#pragma once

#include <string>

#include "agent/agent_state.h"

namespace agent {

// Writes text and "\n" to standard output and flushes, all under the one lock that every writer
// of the process shares. Every failure is ignored.
void emit_line(std::string text) noexcept;

std::string ready_report();
std::string bye_report();
std::string session_lock_report();
std::string key_report(const KeyPair& pair);

// Turns every key pair taken from the queue into a "key" report line, and every session lock
// counted in SESSION_LOCKS_UNREPORTED into a "session-lock" line, until every sender is gone. The
// only thread besides the main one that writes to the output, and so the one that waits when
// nobody reads it.
void key_reporter_thread(KeyReceiver receiver);

}  // namespace agent
