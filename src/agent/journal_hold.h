// The settings journal belongs to one agent at a time, across processes: each agent in normal mode
// holds it from before it reads the journal until its restore is done and the journal removed.
// An agent that cannot have it in time ends before it changes anything, so a second agent never
// takes a live agent's journal for a dead one's.
//
// The hold records its holder and the holder's parent (the `sparvel` that started it), each by
// process id and start time. A start that finds the hold taken looks at that record: a holder
// that is still the same process but whose parent is gone, or is no longer its parent, is an
// orphan that no window will ever stop (held still, or hung), and it is ended by force so that
// its journal can be put back. A holder whose parent is there belongs to another window and is
// waited for. The start times keep a process that took a recorded id later from ever being ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "agent/os.h"

namespace agent {

// How long a start waits for another agent to give the hold up. A window's own agents never
// overlap (its bridge starts one only once the last has gone), so only another window's agent
// can have it: one that is stopping gives it up in a fraction of a second, one that is locking
// keeps it for its whole lock. An agent still without it at 3 s ends with its own reason while the
// bridge, which waits 5 s for "ready" before it ends an agent by force, still listens: 2 s are
// left for the journal's rereads (1 s), the changes and the hooks.
inline constexpr std::chrono::milliseconds kHoldWait{3000};
inline constexpr std::chrono::milliseconds kHoldRetryPause{50};

// What the hold records about its holder.
struct HolderRecord {
  os::ProcessMark holder;
  std::optional<os::ProcessMark> parent;  // none when it could not be had
};
std::string holder_record_text(const HolderRecord& record);
std::optional<HolderRecord> parse_holder_record(const std::string& text);

// Who has the hold, by its record: none that is still running (a record not written yet, one left
// by an agent that has ended, or a program other than an agent holds it), an agent of a window, or
// an orphan.
enum class Holder { none, agent, orphan };
Holder classify_holder(const HolderRecord& record);

class JournalHold {
 public:
  // Takes the hold, waiting up to wait for another agent to give it up and ending an orphan that
  // has it; a fatal error when it cannot be had.
  explicit JournalHold(std::chrono::milliseconds wait = kHoldWait);
  ~JournalHold();
  JournalHold(const JournalHold&) = delete;
  JournalHold& operator=(const JournalHold&) = delete;
};

}  // namespace agent
