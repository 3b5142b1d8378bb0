// The system settings that the agent changes while it blocks input, and puts back at stop: one
// table (system_guard.cpp) gives each setting its save, its change, its place in the settings
// journal, its restore and its recovery. Each change saves what it overwrote and writes it to the
// journal before it changes anything; each restore puts back what was saved, at most once.
#pragma once

#include <cstdint>

#include "agent/os.h"
#include "agent/settings_journal.h"

namespace agent {

inline constexpr std::uint32_t kAwakeFlags =
    os::ES_CONTINUOUS | os::ES_SYSTEM_REQUIRED | os::ES_DISPLAY_REQUIRED;

// When a setting is changed: before the hook thread starts, or once its hooks are installed (the
// cursor, so that it is never hidden while input still passes).
enum class ChangeStage { before_hooks, after_hooks };

// Saves, journals and changes every setting of that stage, in the table's order.
void change_settings(ChangeStage stage);

// The settings, in the order they are changed.
enum class Setting { power, awake, beep, mute, cursor };

// One setting's change, or its restore, alone.
void change_setting(Setting setting);
void restore_setting(Setting setting);

// Puts back whatever this agent has changed and not yet restored, in the reverse of the order of
// the changes, and tries again what earlier locks could not put back. When every step went, the
// journal is removed if all is back, and otherwise holds just what is not (its endpoint gone, no
// scheme to be had, a write the system refused), for a later start. Safe to call again, and from
// any thread (a fatal end, the end of the session): each setting goes back once. Never throws.
void restore_changed_settings() noexcept;

// Puts back, newest first, every value of a journal an earlier agent left that still holds what
// its lock set (a value someone changed since is left alone). The journal file is removed, or
// rewritten with just what could not go back, which this agent then keeps with its own.
void take_up_journal(const SettingsJournal& journal);

// What this agent has saved and not yet put back, as its journal would hold it.
SettingsJournal saved_settings();

// The 1 x 1 rectangle at the centre of the monitor.
os::Rect centre_clip_rect(const os::Rect& monitor);

// The monitor the lock holds the cursor on: the one that shows the foreground window, which is
// ours as the lock starts (the user has just asked for it there, and it goes full screen on that
// monitor); the primary screen when there is no answer.
os::Rect lock_monitor();

}  // namespace agent
