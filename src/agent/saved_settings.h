// What the agent saved of the system settings it changes: kept in the guard's records while the
// lock lasts and written to the settings journal before each change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/os.h"

namespace agent {

struct PowerPair {
  std::uint32_t ac = 0;
  std::uint32_t dc = 0;
  friend bool operator==(const PowerPair&, const PowerPair&) = default;
};

// The button and lid actions of the scheme that was active at start-up; a setting whose AC or
// DC read failed has no pair and is neither zeroed nor written back.
struct SavedPower {
  os::Guid scheme{};
  std::optional<PowerPair> power_button;
  std::optional<PowerPair> sleep_button;
  std::optional<PowerPair> lid;
  friend bool operator==(const SavedPower&, const SavedPower&) = default;
};

// The indices Windows defines for the button and lid actions: 0 do nothing, 1 sleep, 2 hibernate,
// 3 shut down, 4 turn off the display. Nothing outside them is saved, journalled or written back.
inline constexpr std::uint32_t kLastPowerActionIndex = 4;

constexpr bool legal_power_pair(const PowerPair& pair) {
  return pair.ac <= kLastPowerActionIndex && pair.dc <= kLastPowerActionIndex;
}

// The three power settings the agent changes, each with the place of its pair in SavedPower.
struct PowerSetting {
  const os::Guid& guid;
  std::optional<PowerPair> SavedPower::*pair;
};

inline constexpr std::array<PowerSetting, 3> kPowerSettings{{
    {os::GUID_POWERBUTTON_ACTION, &SavedPower::power_button},
    {os::GUID_SLEEPBUTTON_ACTION, &SavedPower::sleep_button},
    {os::GUID_LIDCLOSE_ACTION, &SavedPower::lid},
}};

// The System Sounds mute as it was, and the endpoint it belongs to, so that it goes back there
// even when another device has become the default since.
struct SavedMute {
  std::string endpoint;
  bool muted = false;
  friend bool operator==(const SavedMute&, const SavedMute&) = default;
};

// What earlier locks saved and could not put back yet (its endpoint gone, no scheme to be had, a
// write the system refused), kept for a later start: for each setting at most one value, the
// oldest, since that is the one from before every lock.
struct KeptSettings {
  std::vector<SavedPower> power{};  // one for each scheme
  std::vector<bool> beep{};         // one at most
  std::vector<SavedMute> mute{};    // one for each endpoint
  bool empty() const { return power.empty() && beep.empty() && mute.empty(); }
  friend bool operator==(const KeptSettings&, const KeptSettings&) = default;
};

// Adds a value to those kept, unless an older one of the same setting is kept already; of a
// scheme kept already, only the settings it lacks are taken.
void keep(std::vector<SavedPower>& kept, const SavedPower& power);
void keep(std::vector<bool>& kept, bool beep);
void keep(std::vector<SavedMute>& kept, const SavedMute& mute);

}  // namespace agent
