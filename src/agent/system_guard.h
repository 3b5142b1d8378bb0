// The system settings that the agent changes while it blocks input, and puts back at stop. Each
// change saves what it overwrote, and writes it to the settings journal before it changes
// anything; each restore puts back what was saved, at most once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "agent/os.h"
#include "agent/saved_settings.h"
#include "common/guarded.h"

namespace agent {

extern common::Guarded<std::optional<SavedPower>> SAVED_POWER;
extern common::Guarded<std::optional<bool>> SAVED_BEEP;
extern common::Guarded<std::optional<SavedMute>> SAVED_MUTE;

inline constexpr std::uint32_t kAwakeFlags =
    os::ES_CONTINUOUS | os::ES_SYSTEM_REQUIRED | os::ES_DISPLAY_REQUIRED;

void keep_system_awake();
void allow_system_sleep();
void disable_power_actions();
void restore_power_actions();
void mute_system_sounds();
void restore_system_sounds();
void disable_system_beep();
void restore_system_beep();
void confine_cursor();
void release_cursor();

// The 1 x 1 rectangle at the centre of the monitor.
os::Rect centre_clip_rect(const os::Rect& monitor);

// The monitor the lock holds the cursor on: the one that shows the foreground window, which is
// ours as the lock starts (the user has just asked for it there, and it goes full screen on that
// monitor); the primary screen when there is no answer.
os::Rect lock_monitor();

// Best effort after a fatal error: puts back whatever the guard has changed and not yet restored,
// in the order of the stop sequence, and removes the journal when every step went. Never throws.
void restore_changed_settings() noexcept;

}  // namespace agent
