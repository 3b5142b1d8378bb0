#include "agent/system_guard.h"

#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/guarded_settings.h"
#include "common/fatal.h"
#include "common/guarded.h"

namespace agent {

namespace {

// What this agent has changed and not yet put back: the journal's members as saved before each
// change (and, in its kept values, what could not go back so far), the two changes that have no
// original to keep, and whether the journal file is this agent's to rewrite or remove.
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

// A setting whose original is kept in the journal, under its member there and, once it could not
// go back, among the kept values.
template <class Saved>
struct Journalled {
  std::optional<Saved> SettingsJournal::*member;
  std::vector<Saved> KeptSettings::*kept;
  bool needs_com;
  std::optional<Saved> (*save)();      // nothing: the setting is left as it is
  bool (*change)(const Saved& saved);  // whether the change took effect
  // This agent's own change, and an earlier one's where it still holds; each answers what did
  // not go back.
  std::optional<Saved> (*restore)(const Saved& saved);
  std::optional<Saved> (*recover)(const Saved& saved);
};

constexpr Journalled<SavedPower> kPower{
    &SettingsJournal::power, &KeptSettings::power, false,        save_power,
    disable_power,           restore_power,        recover_power};
constexpr Journalled<bool> kBeep{
    &SettingsJournal::beep, &KeptSettings::beep, false,       save_beep,
    disable_beep,           restore_beep,        recover_beep};
constexpr Journalled<SavedMute> kMute{
    &SettingsJournal::mute, &KeptSettings::mute, true, save_mute, mute, restore_mute, recover_mute};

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

// Tries each kept value again, where it still holds what its lock set, and answers those that
// still cannot go back, oldest first.
template <class Saved>
std::vector<Saved> recover_kept(const Journalled<Saved>& setting, const std::vector<Saved>& kept) {
  std::vector<Saved> left;
  for (const Saved& value : kept)
    if (const std::optional<Saved> not_back = setting.recover(value)) keep(left, *not_back);
  return left;
}

// This agent's own value goes back first, then the kept ones, which are older, where they still
// hold what their lock set (this agent may have saved such a value as its original). What did
// not go back stays kept, the older value first.
template <class Saved>
void restore_journalled(const Journalled<Saved>& setting) {
  std::optional<Saved> own;
  std::vector<Saved> kept;
  {
    auto changed = CHANGED.lock();
    own = std::exchange(changed->saved.*setting.member, std::nullopt);
    kept = std::exchange(changed->saved.kept.*setting.kept, {});
  }
  if (!own && kept.empty()) return;
  std::optional<ComScope> com;
  if (setting.needs_com) com.emplace();
  const std::optional<Saved> own_left = own ? setting.restore(*own) : std::nullopt;
  std::vector<Saved> left = recover_kept(setting, kept);
  if (own_left) keep(left, *own_left);
  auto changed = CHANGED.lock();
  for (const Saved& value : left) keep(changed->saved.kept.*setting.kept, value);
}

// A journal's own value is the newest and is tried first; what did not go back joins left after
// the journal's kept values.
template <class Saved>
void recover_journalled(const Journalled<Saved>& setting, const SettingsJournal& journal,
                        KeptSettings& left) {
  const std::optional<Saved>& own = journal.*setting.member;
  const std::vector<Saved>& kept = journal.kept.*setting.kept;
  if (!own && kept.empty()) return;
  std::optional<ComScope> com;
  if (setting.needs_com) com.emplace();
  const std::optional<Saved> own_left = own ? setting.recover(*own) : std::nullopt;
  left.*setting.kept = recover_kept(setting, kept);
  if (own_left) keep(left.*setting.kept, *own_left);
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
  // Null: the setting is not journalled.
  void (*recover)(const SettingsJournal& journal, KeptSettings& left);
};

// Every setting the agent changes, in the order of the changes, by Setting; the restore runs in
// the reverse order, so the cursor comes back first and the power actions last.
constexpr GuardedSetting kSettings[] = {
    {ChangeStage::before_hooks, [] { change_journalled(kPower); },
     [] { restore_journalled(kPower); },
     [](const SettingsJournal& journal, KeptSettings& left) {
       recover_journalled(kPower, journal, left);
     }},
    {ChangeStage::before_hooks, keep_awake, allow_sleep, nullptr},
    {ChangeStage::before_hooks, [] { change_journalled(kBeep); }, [] { restore_journalled(kBeep); },
     [](const SettingsJournal& journal, KeptSettings& left) {
       recover_journalled(kBeep, journal, left);
     }},
    {ChangeStage::before_hooks, [] { change_journalled(kMute); }, [] { restore_journalled(kMute); },
     [](const SettingsJournal& journal, KeptSettings& left) {
       recover_journalled(kMute, journal, left);
     }},
    {ChangeStage::after_hooks, confine_cursor, release_cursor, nullptr},
};

static_assert(std::size(kSettings) == static_cast<std::size_t>(Setting::cursor) + 1);

// Once a restore or a recovery is done: the journal goes when everything is back, and otherwise
// holds just what is not. A rewrite that fails leaves the journal before it, which holds more;
// a later start finds the values of it that went back changed since, and leaves them alone.
void journal_what_is_left() {
  SettingsJournal left;
  {
    auto changed = CHANGED.lock();
    if (!changed->journal_written) return;
    left.kept = changed->saved.kept;
    changed->journal_written = !left.kept.empty();
  }
  if (left.kept.empty()) {
    os::remove_settings_journal();
  } else if (const std::optional<std::string> error =
                 os::write_settings_journal(journal_text(left))) {
    common::write_fatal_message(
        "sparvel-hook: the settings journal cannot be rewritten with what did not go back (" +
        *error + "); the one before it stays");
  }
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
    journal_what_is_left();
  } catch (...) {
    // The journal stays for the next agent, which finds its values already back.
  }
}

void take_up_journal(const SettingsJournal& journal) {
  KeptSettings left;
  for (const GuardedSetting& setting : kSettings)
    if (setting.recover) setting.recover(journal, left);
  {
    auto changed = CHANGED.lock();
    changed->saved.kept = left;
    changed->journal_written = true;
  }
  journal_what_is_left();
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
