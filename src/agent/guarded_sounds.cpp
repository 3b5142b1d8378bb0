#include "agent/guarded_settings.h"

#include "agent/os.h"

namespace agent {

std::optional<SavedMute> save_mute() {
  const std::optional<std::string> endpoint = os::default_audio_endpoint();
  if (!endpoint) return std::nullopt;
  const std::optional<bool> was_muted = os::get_system_sounds_mute(*endpoint);
  if (!was_muted) return std::nullopt;
  return SavedMute{*endpoint, *was_muted};
}

bool mute(const SavedMute& saved) {
  return os::set_system_sounds_mute(saved.endpoint, true);
}

void restore_mute(const SavedMute& saved) {
  // On the endpoint it was saved from; one that has gone since fails.
  os::set_system_sounds_mute(saved.endpoint, saved.muted);
}

void recover_mute(const SavedMute& journalled) {
  const std::optional<bool> muted = os::get_system_sounds_mute(journalled.endpoint);
  if (muted && *muted) os::set_system_sounds_mute(journalled.endpoint, journalled.muted);
}

std::optional<bool> save_beep() {
  return os::get_beep();
}

bool disable_beep(const bool&) {
  os::set_beep(false);
  return true;
}

void restore_beep(const bool& saved) {
  os::set_beep(saved);
}

void recover_beep(const bool& journalled) {
  if (os::get_beep() == false) os::set_beep(journalled);
}

}  // namespace agent
