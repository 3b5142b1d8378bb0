// The settings journal belongs to one agent at a time, across processes: each agent in normal mode
// holds it from before it reads the journal until its restore is done and the journal removed.
// An agent that cannot have it in time ends before it changes anything, so a second agent never
// takes a live agent's journal for a dead one's.
#pragma once

#include <chrono>

namespace agent {

// How long a start waits for another agent to give the hold up. An agent that is stopping gives
// it up within the bridge's 5 s limit for an exit (or is ended by force, which frees it too), and
// an agent still without it at 7 s ends with its own reason while the bridge, which waits 10 s for
// "ready", still listens: 3 s are left for the recovery, the changes and the hooks.
inline constexpr std::chrono::milliseconds kHoldWait{7000};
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
