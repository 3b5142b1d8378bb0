// Each setting the guard changes, as plain operations on its saved record; system_guard.cpp puts
// them in one table and keeps the records.
#pragma once

#include <optional>

#include "agent/saved_settings.h"

namespace agent {

// The button and lid actions of the active scheme: saved (a setting that cannot be read, or reads
// outside the defined actions, has no pair and is left alone), set to do nothing, written back,
// and, from an earlier agent's journal, written back where they still do nothing. The power calls
// of a recovery follow a scheme that can be had; Wine, for one, aborts otherwise.
std::optional<SavedPower> save_power();
bool disable_power(const SavedPower& saved);
void restore_power(const SavedPower& saved);
void recover_power(const SavedPower& journalled);

// The System Sounds mute of the default endpoint, put back on the endpoint it was saved from
// even when another has become the default since. With COM on the calling thread.
std::optional<SavedMute> save_mute();
bool mute(const SavedMute& saved);
void restore_mute(const SavedMute& saved);
void recover_mute(const SavedMute& journalled);

// The system beep; one that cannot be read has no original to put back, so it is left as it is.
std::optional<bool> save_beep();
bool disable_beep(const bool& saved);
void restore_beep(const bool& saved);
void recover_beep(const bool& journalled);

}  // namespace agent
