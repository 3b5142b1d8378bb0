#include "agent/settings_recovery.h"

#include <chrono>
#include <thread>

#include "agent/journal_aside.h"
#include "agent/os.h"
#include "agent/system_guard.h"
#include "common/fatal.h"

namespace agent {

namespace {

// What cannot be moved aside is removed, so that the next start gets past it either way.
std::string put_out_of_the_way() {
  if (const std::optional<std::string> aside =
          set_journal_aside(kJournalReadRetries, kJournalReadPause))
    return "moved aside to " + *aside;
  if (os::discard_settings_journal()) return "it could not be moved aside and was removed";
  return "it could neither be moved aside nor removed";
}

void set_aside(const std::string& problem) {
  const std::string location = os::settings_journal_location();
  common::write_fatal_message("sparvel-hook: the settings journal " + location +
                              " cannot be used (" + problem + "); " + put_out_of_the_way() +
                              "; nothing in it was put back");
}

// A journal that is there but cannot be read now (another program holds it, an I/O error) may
// well be readable a moment later.
os::JournalFile read_journal_file() {
  os::JournalFile file = os::read_settings_journal(kJournalLimit);
  for (int retry = 0;
       retry < kJournalReadRetries && file.state == os::JournalFile::State::unreadable; ++retry) {
    std::this_thread::sleep_for(kJournalReadPause);
    file = os::read_settings_journal(kJournalLimit);
  }
  return file;
}

}  // namespace

void recover_settings_journal() {
  const os::JournalFile file = read_journal_file();
  switch (file.state) {
    case os::JournalFile::State::absent:
      return;
    case os::JournalFile::State::unreadable:
      // Its values may be all that is left of the settings before an earlier lock: it stays,
      // and nothing is changed until a later start can read it.
      common::fatal("sparvel-hook: the settings journal " + os::settings_journal_location() +
                    " cannot be read (" + file.text +
                    "); it is kept for a later start to put back, and the lock is refused");
    case os::JournalFile::State::not_regular:
      // A link, a directory, a FIFO, a socket or a device can never become a journal.
      return set_aside("not a regular file");
    case os::JournalFile::State::too_large:
      return set_aside("it is larger than " + std::to_string(kJournalLimit) + " bytes");
    case os::JournalFile::State::read:
      break;
  }
  const std::optional<SettingsJournal> journal = parse_journal(file.text);
  if (!journal) return set_aside("it is not a settings journal");
  take_up_journal(*journal);
}

}  // namespace agent
