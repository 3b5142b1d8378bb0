#include "agent/settings_recovery.h"

#include <chrono>
#include <thread>

#include "agent/journal_aside.h"
#include "agent/os.h"
#include "common/fatal.h"

namespace agent {

namespace {

// What a lock sets: every power action to do nothing, the beep off, System Sounds muted.
constexpr std::uint32_t kNoAction = 0;

// Writes saved back where the setting still does nothing; answers whether it wrote.
bool put_back_index(decltype(&os::power_read_ac) read, decltype(&os::power_write_ac) write,
                    const os::Guid& scheme, const os::Guid& setting, std::uint32_t saved) {
  const std::optional<std::uint32_t> now = read(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  if (!now || *now != kNoAction) return false;
  write(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, saved);
  return true;
}

void put_back_power(const SavedPower& saved) {
  // The power calls may only follow a scheme that can be had; Wine, for one, aborts otherwise.
  const std::optional<os::Guid> active = os::power_get_active_scheme();
  if (!active) return;
  bool wrote = false;
  for (const PowerSetting& setting : kPowerSettings) {
    const std::optional<PowerPair>& pair = saved.*setting.pair;
    if (!pair) continue;
    wrote |=
        put_back_index(os::power_read_ac, os::power_write_ac, saved.scheme, setting.guid, pair->ac);
    wrote |=
        put_back_index(os::power_read_dc, os::power_write_dc, saved.scheme, setting.guid, pair->dc);
  }
  // Applied only when that scheme is the active one: a scheme chosen since stays chosen.
  if (wrote && *active == saved.scheme) os::power_set_active_scheme(saved.scheme);
}

void put_back_mute(const SavedMute& saved) {
  os::com_initialize();
  const std::optional<bool> muted = os::get_system_sounds_mute(saved.endpoint);
  if (muted && *muted) os::set_system_sounds_mute(saved.endpoint, saved.muted);
  os::com_uninitialize();
}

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

void put_back_journalled(const SettingsJournal& journal) {
  if (journal.power) put_back_power(*journal.power);
  if (journal.beep && os::get_beep() == false) os::set_beep(*journal.beep);
  if (journal.mute) put_back_mute(*journal.mute);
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
  put_back_journalled(*journal);
  os::remove_settings_journal();
}

}  // namespace agent
