#include "agent/saved_settings.h"

#include <algorithm>

namespace agent {

void keep(std::vector<SavedPower>& kept, const SavedPower& power) {
  const auto same = std::find_if(kept.begin(), kept.end(), [&](const SavedPower& older) {
    return older.scheme == power.scheme;
  });
  if (same == kept.end()) {
    kept.push_back(power);
    return;
  }
  for (const PowerSetting& setting : kPowerSettings)
    if (!((*same).*setting.pair)) (*same).*setting.pair = power.*setting.pair;
}

void keep(std::vector<bool>& kept, bool beep) {
  if (kept.empty()) kept.push_back(beep);
}

void keep(std::vector<SavedMute>& kept, const SavedMute& mute) {
  const bool known = std::any_of(kept.begin(), kept.end(), [&](const SavedMute& older) {
    return older.endpoint == mute.endpoint;
  });
  if (!known) kept.push_back(mute);
}

}  // namespace agent
