#include "agent/system_guard.h"

#include <utility>

#include "agent/settings_journal.h"

namespace agent {

common::Guarded<std::optional<SavedPower>> SAVED_POWER{"SAVED_POWER"};
common::Guarded<std::optional<bool>> SAVED_BEEP{"SAVED_BEEP"};
common::Guarded<std::optional<SavedMute>> SAVED_MUTE{"SAVED_MUTE"};

namespace {

// What has no saved record of its own but still has to be undone after a fatal error.
std::atomic<bool> AWAKE_REQUESTED{false};
std::atomic<bool> CURSOR_CONFINED{false};

void write_power_pair(const os::Guid& scheme, const os::Guid& setting, const PowerPair& pair) {
  os::power_write_ac(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, pair.ac);
  os::power_write_dc(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, pair.dc);
}

std::optional<PowerPair> read_power_pair(const os::Guid& scheme, const os::Guid& setting) {
  const auto ac = os::power_read_ac(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  const auto dc = os::power_read_dc(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  if (!ac || !dc) return std::nullopt;
  // A value outside the defined actions could not be journalled; it is left as one not read.
  const PowerPair pair{*ac, *dc};
  if (!legal_power_pair(pair)) return std::nullopt;
  return pair;
}

// Everything saved so far, to which each change adds its own value before it is made.
SettingsJournal saved_so_far() {
  return SettingsJournal{*SAVED_POWER.lock(), *SAVED_BEEP.lock(), *SAVED_MUTE.lock()};
}

}  // namespace

void keep_system_awake() {
  AWAKE_REQUESTED.store(true);
  os::set_thread_execution_state(kAwakeFlags);
}

void allow_system_sleep() {
  os::set_thread_execution_state(os::ES_CONTINUOUS);
  AWAKE_REQUESTED.store(false);
}

void disable_power_actions() {
  const std::optional<os::Guid> scheme = os::power_get_active_scheme();
  if (!scheme) return;
  SavedPower saved{*scheme, {}, {}, {}};
  for (const PowerSetting& setting : kPowerSettings)
    saved.*setting.pair = read_power_pair(*scheme, setting.guid);
  SettingsJournal journal = saved_so_far();
  journal.power = saved;
  write_journal(journal);
  for (const PowerSetting& setting : kPowerSettings)
    if (saved.*setting.pair) write_power_pair(*scheme, setting.guid, PowerPair{0, 0});
  os::power_set_active_scheme(*scheme);
  *SAVED_POWER.lock() = saved;
}

void restore_power_actions() {
  std::optional<SavedPower> saved;
  {
    auto lock = SAVED_POWER.lock();
    saved.swap(*lock);
  }
  if (!saved) return;
  for (const PowerSetting& setting : kPowerSettings)
    if (const auto& pair = (*saved).*setting.pair)
      write_power_pair(saved->scheme, setting.guid, *pair);
  os::power_set_active_scheme(saved->scheme);
}

void mute_system_sounds() {
  const std::optional<std::string> endpoint = os::default_audio_endpoint();
  if (!endpoint) return;
  const std::optional<bool> was_muted = os::get_system_sounds_mute(*endpoint);
  if (!was_muted) return;
  const SavedMute saved{*endpoint, *was_muted};
  SettingsJournal journal = saved_so_far();
  journal.mute = saved;
  write_journal(journal);
  if (os::set_system_sounds_mute(*endpoint, true)) *SAVED_MUTE.lock() = saved;
}

void restore_system_sounds() {
  auto lock = SAVED_MUTE.lock();
  const std::optional<SavedMute> saved = std::exchange(*lock, std::nullopt);
  // On the endpoint it was saved from; one that has gone since fails and is skipped.
  if (saved) os::set_system_sounds_mute(saved->endpoint, saved->muted);
}

void disable_system_beep() {
  // A beep whose setting cannot be read has no original to put back, so it is left as it is.
  const std::optional<bool> was_on = os::get_beep();
  if (!was_on) return;
  SettingsJournal journal = saved_so_far();
  journal.beep = *was_on;
  write_journal(journal);
  os::set_beep(false);
  *SAVED_BEEP.lock() = *was_on;
}

void restore_system_beep() {
  auto lock = SAVED_BEEP.lock();
  const std::optional<bool> saved = std::exchange(*lock, std::nullopt);
  if (saved) os::set_beep(*saved);
}

os::Rect centre_clip_rect(const os::Rect& monitor) {
  const std::int32_t x = monitor.left + (monitor.right - monitor.left) / 2;
  const std::int32_t y = monitor.top + (monitor.bottom - monitor.top) / 2;
  return os::Rect{x, y, x + 1, y + 1};
}

os::Rect lock_monitor() {
  if (const std::optional<os::Rect> monitor = os::foreground_monitor()) return *monitor;
  return os::Rect{0, 0, os::screen_width(), os::screen_height()};
}

void confine_cursor() {
  CURSOR_CONFINED.store(true);
  os::clip_cursor(centre_clip_rect(lock_monitor()));
  os::show_cursor(false);
}

void release_cursor() {
  os::clip_cursor_none();
  os::show_cursor(true);
  CURSOR_CONFINED.store(false);
}

void restore_changed_settings() noexcept {
  // Each step on its own: one that fails (a broken lock, exhausted memory) must not keep the
  // others from running, but keeps the journal for the next agent.
  bool all_done = true;
  const auto attempt = [&all_done](void (*step)()) {
    try {
      step();
    } catch (...) {
      all_done = false;
    }
  };
  if (CURSOR_CONFINED.load()) attempt(release_cursor);
  attempt([] {
    // Core Audio needs COM on the calling thread, which may not be the main thread here.
    if (SAVED_MUTE.lock()->has_value()) {
      os::com_initialize();
      restore_system_sounds();
    }
  });
  attempt(restore_system_beep);
  if (AWAKE_REQUESTED.load()) attempt(allow_system_sleep);
  attempt(restore_power_actions);
  if (all_done) attempt(remove_journal);
}

}  // namespace agent
