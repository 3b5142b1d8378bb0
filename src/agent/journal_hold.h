// The settings journal belongs to one agent at a time, across processes: each agent in normal mode
// holds it from before it reads the journal until its restore is done and the journal removed.
// An agent that cannot have it in time ends before it changes anything, so a second agent never
// takes a live agent's journal for a dead one's.
#pragma once

#include <chrono>

namespace agent {

// How long a start waits for another agent to give the hold up. A window's own agents never
// overlap (its bridge starts one only once the last has gone), so only another window's agent
// can have it: one that is stopping gives it up in a fraction of a second, one that is locking
// keeps it for its whole lock. An agent still without it at 3 s ends with its own reason while the
// bridge, which waits 5 s for "ready" before it ends an agent by force, still listens: 2 s are
// left for the journal's rereads (1 s), the changes and the hooks.
inline constexpr std::chrono::milliseconds kHoldWait{3000};
inline constexpr std::chrono::milliseconds kHoldRetryPause{50};

class JournalHold {
 public:
  // Takes the hold, waiting up to wait for another agent to give it up; a fatal error when it
  // cannot be had.
  explicit JournalHold(std::chrono::milliseconds wait = kHoldWait);
  ~JournalHold();
  JournalHold(const JournalHold&) = delete;
  JournalHold& operator=(const JournalHold&) = delete;
};

}  // namespace agent
