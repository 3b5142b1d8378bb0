#include "agent/system_guard.h"

#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

#include "agent/guarded_settings.h"
#include "common/guarded.h"

namespace agent {

namespace {

// What this agent has changed and not yet put back: the journal's members as saved before each
// change, the two changes that have no original to keep, and whether the journal file is this
// agent's to remove.
struct Changed {
  SettingsJournal saved;
  bool awake = false;
  bool cursor = false;
  bool journal_written = false;
};

common::Guarded<Changed> CHANGED{"CHANGED"};

// Core Audio needs COM on the calling thread, which for a fatal end or the end of the session
// need not be the main thread; the scope lasts one step.
class ComScope {
 public:
  ComScope() { os::com_initialize(); }
  ~ComScope() { os::com_uninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

// A setting whose original is kept in the journal, under its member there.
template <class Saved>
struct Journalled {
  std::optional<Saved> SettingsJournal::*member;
  bool needs_com;
  std::optional<Saved> (*save)();       // nothing: the setting is left as it is
  bool (*change)(const Saved& saved);   // whether the change took effect
  void (*restore)(const Saved& saved);  // this agent's own change
  void (*recover)(const Saved& saved);  // an earlier agent's, where it still holds
};

constexpr Journalled<SavedPower> kPower{&SettingsJournal::power, false,         save_power,
                                        disable_power,           restore_power, recover_power};
constexpr Journalled<bool> kBeep{&SettingsJournal::beep, false,        save_beep,
                                 disable_beep,           restore_beep, recover_beep};
constexpr Journalled<SavedMute> kMute{&SettingsJournal::mute, true,        save_mute, mute,
                                      restore_mute,           recover_mute};

// The record is kept before the change is made, so that a fatal end in the middle of it still
// puts back what it did; a change that did not take effect has nothing to put back.
template <class Saved>
void change_journalled(const Journalled<Saved>& setting) {
  std::optional<ComScope> com;
  if (setting.needs_com) com.emplace();
  const std::optional<Saved> saved = setting.save();
  if (!saved) return;
  SettingsJournal journal = saved_settings();
  journal.*setting.member = *saved;
  write_journal(journal);
  {
    auto changed = CHANGED.lock();
    changed->journal_written = true;
    changed->saved.*setting.member = *saved;
  }
  if (!setting.change(*saved)) CHANGED.lock()->saved.*setting.member = std::nullopt;
}

template <class Saved>
void restore_journalled(const Journalled<Saved>& setting) {
  const std::optional<Saved> saved =
      std::exchange(CHANGED.lock()->saved.*setting.member, std::nullopt);
  if (!saved) return;
  std::optional<ComScope> com;
  if (setting.needs_com) com.emplace();
  setting.restore(*saved);
}

template <class Saved>
void recover_journalled(const Journalled<Saved>& setting, const SettingsJournal& journal) {
  const std::optional<Saved>& journalled = journal.*setting.member;
  if (!journalled) return;
  std::optional<ComScope> com;
  if (setting.needs_com) com.emplace();
  setting.recover(*journalled);
}

void keep_awake() {
  CHANGED.lock()->awake = true;
  os::set_thread_execution_state(kAwakeFlags);
}

void allow_sleep() {
  if (std::exchange(CHANGED.lock()->awake, false))
    os::set_thread_execution_state(os::ES_CONTINUOUS);
}

void confine_cursor() {
  CHANGED.lock()->cursor = true;
  os::clip_cursor(centre_clip_rect(lock_monitor()));
  os::show_cursor(false);
}

void release_cursor() {
  if (!std::exchange(CHANGED.lock()->cursor, false)) return;
  os::clip_cursor_none();
  os::show_cursor(true);
}

struct GuardedSetting {
  ChangeStage stage;
  void (*change)();
  void (*restore)();
  void (*recover)(const SettingsJournal& journal);  // null: the setting is not journalled
};

// Every setting the agent changes, in the order of the changes, by Setting; the restore runs in
// the reverse order, so the cursor comes back first and the power actions last.
constexpr GuardedSetting kSettings[] = {
    {ChangeStage::before_hooks, [] { change_journalled(kPower); },
     [] { restore_journalled(kPower); },
     [](const SettingsJournal& journal) { recover_journalled(kPower, journal); }},
    {ChangeStage::before_hooks, keep_awake, allow_sleep, nullptr},
    {ChangeStage::before_hooks, [] { change_journalled(kBeep); }, [] { restore_journalled(kBeep); },
     [](const SettingsJournal& journal) { recover_journalled(kBeep, journal); }},
    {ChangeStage::before_hooks, [] { change_journalled(kMute); }, [] { restore_journalled(kMute); },
     [](const SettingsJournal& journal) { recover_journalled(kMute, journal); }},
    {ChangeStage::after_hooks, confine_cursor, release_cursor, nullptr},
};

static_assert(std::size(kSettings) == static_cast<std::size_t>(Setting::cursor) + 1);

void remove_written_journal() {
  if (std::exchange(CHANGED.lock()->journal_written, false)) os::remove_settings_journal();
}

}  // namespace

void change_settings(ChangeStage stage) {
  for (const GuardedSetting& setting : kSettings)
    if (setting.stage == stage) setting.change();
}

void change_setting(Setting setting) {
  kSettings[static_cast<std::size_t>(setting)].change();
}

void restore_setting(Setting setting) {
  kSettings[static_cast<std::size_t>(setting)].restore();
}

void restore_changed_settings() noexcept {
  // One restore at a time, so the journal goes only once every step of it is done; the same
  // thread may come back in through a fatal end during a step.
  static std::recursive_mutex restoring;
  std::lock_guard<std::recursive_mutex> one_at_a_time(restoring);
  // Each step on its own: one that fails (a broken lock, exhausted memory) must not keep the
  // others from running, but keeps the journal for the next agent.
  bool all_done = true;
  for (auto setting = std::rbegin(kSettings); setting != std::rend(kSettings); ++setting) {
    try {
      setting->restore();
    } catch (...) {
      all_done = false;
    }
  }
  if (!all_done) return;
  try {
    remove_written_journal();
  } catch (...) {
    // The journal stays for the next agent, which finds its values already back.
  }
}

void take_up_journal(const SettingsJournal& journal) {
  for (const GuardedSetting& setting : kSettings)
    if (setting.recover) setting.recover(journal);
  os::remove_settings_journal();
}

SettingsJournal saved_settings() {
  return CHANGED.lock()->saved;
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

}  // namespace agent
