// The desktop's replies as a failing assertion shows them, "swallowed" or "hotkey 1003", rather
// than as raw bytes.
#pragma once

#include <ostream>

#include "simdesk/protocol.h"

namespace simdesk {

inline void PrintTo(Outcome outcome, std::ostream* out) {
  switch (outcome) {
    case Outcome::passed:
      *out << "passed";
      return;
    case Outcome::swallowed:
      *out << "swallowed";
      return;
    case Outcome::hotkey:
      *out << "hotkey";
      return;
    case Outcome::hotkey_repeat:
      *out << "hotkey_repeat";
      return;
    case Outcome::window:
      *out << "window";
      return;
    case Outcome::no_window:
      *out << "no_window";
      return;
  }
  *out << "outcome " << static_cast<int>(outcome);
}

inline void PrintTo(const Reply& reply, std::ostream* out) {
  *out << reply_text(reply);
  if (reply.windows != 0) *out << " (" << reply.windows << " windows)";
}

}  // namespace simdesk
