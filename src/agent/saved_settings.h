// What the agent saved of the system settings it changes: kept in the guard's records while the
// lock lasts and written to the settings journal before each change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace agent
