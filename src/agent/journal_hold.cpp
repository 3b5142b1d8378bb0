#include "agent/journal_hold.h"

#include <string>
#include <thread>

#include "agent/os.h"
#include "common/fatal.h"

namespace agent {

JournalHold::JournalHold(std::chrono::milliseconds wait) {
  const auto give_up = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const os::HoldTry attempt = os::try_take_settings_journal_hold();
    if (attempt.outcome == os::HoldTry::Outcome::taken) return;
    if (attempt.outcome == os::HoldTry::Outcome::failed)
      common::fatal("sparvel-hook: the settings journal's hold cannot be taken (" + attempt.error +
                    "); the lock is refused before anything is changed");
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(kHoldRetryPause);
  }
  common::fatal("sparvel-hook: another agent still holds the settings journal " +
                os::settings_journal_location() + " after " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                " s; the lock is refused before anything is changed");
}

JournalHold::~JournalHold() {
  try {
    os::release_settings_journal_hold();
  } catch (...) {
    // Only its logging can fail; the hold itself goes with the process, which is about to end.
  }
}

}  // namespace agent
