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

std::optional<SavedMute> restore_mute(const SavedMute& saved) {
  if (os::set_system_sounds_mute(saved.endpoint, saved.muted)) return std::nullopt;
  return saved;
}

std::optional<SavedMute> recover_mute(const SavedMute& journalled) {
  // A mute that cannot be read belongs to an endpoint that has gone, for now.
  const std::optional<bool> muted = os::get_system_sounds_mute(journalled.endpoint);
  if (!muted) return journalled;
  if (!*muted) return std::nullopt;
  return restore_mute(journalled);
}

std::optional<bool> save_beep() {
  return os::get_beep();
}

bool disable_beep(const bool&) {
  return os::set_beep(false);
}

std::optional<bool> restore_beep(const bool& saved) {
  if (os::set_beep(saved)) return std::nullopt;
  return saved;
}

std::optional<bool> recover_beep(const bool& journalled) {
  const std::optional<bool> on = os::get_beep();
  if (!on) return journalled;
  if (*on) return std::nullopt;
  return restore_beep(journalled);
}

}  // namespace agent
