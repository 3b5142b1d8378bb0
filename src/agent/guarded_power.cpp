#include "agent/guarded_settings.h"

#include "agent/os.h"

namespace agent {

namespace {

// What a lock sets every button and lid action to.
constexpr std::uint32_t kNoAction = 0;

std::optional<PowerPair> read_power_pair(const os::Guid& scheme, const os::Guid& setting) {
  const auto ac = os::power_read_ac(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  const auto dc = os::power_read_dc(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  if (!ac || !dc) return std::nullopt;
  // A value outside the defined actions could not be journalled; it is left as one not read.
  const PowerPair pair{*ac, *dc};
  if (!legal_power_pair(pair)) return std::nullopt;
  return pair;
}

void write_power_pair(const os::Guid& scheme, const os::Guid& setting, const PowerPair& pair) {
  os::power_write_ac(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, pair.ac);
  os::power_write_dc(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, pair.dc);
}

// Writes saved back where the setting still does nothing; answers whether it wrote.
bool put_back_index(decltype(&os::power_read_ac) read, decltype(&os::power_write_ac) write,
                    const os::Guid& scheme, const os::Guid& setting, std::uint32_t saved) {
  const std::optional<std::uint32_t> now = read(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  if (!now || *now != kNoAction) return false;
  write(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, saved);
  return true;
}

}  // namespace

std::optional<SavedPower> save_power() {
  const std::optional<os::Guid> scheme = os::power_get_active_scheme();
  if (!scheme) return std::nullopt;
  SavedPower saved{*scheme, {}, {}, {}};
  for (const PowerSetting& setting : kPowerSettings)
    saved.*setting.pair = read_power_pair(*scheme, setting.guid);
  return saved;
}

bool disable_power(const SavedPower& saved) {
  for (const PowerSetting& setting : kPowerSettings)
    if (saved.*setting.pair) write_power_pair(saved.scheme, setting.guid, PowerPair{0, 0});
  os::power_set_active_scheme(saved.scheme);
  return true;
}

void restore_power(const SavedPower& saved) {
  for (const PowerSetting& setting : kPowerSettings)
    if (const auto& pair = saved.*setting.pair) write_power_pair(saved.scheme, setting.guid, *pair);
  os::power_set_active_scheme(saved.scheme);
}

void recover_power(const SavedPower& journalled) {
  const std::optional<os::Guid> active = os::power_get_active_scheme();
  if (!active) return;
  bool wrote = false;
  for (const PowerSetting& setting : kPowerSettings) {
    const std::optional<PowerPair>& pair = journalled.*setting.pair;
    if (!pair) continue;
    wrote |= put_back_index(os::power_read_ac, os::power_write_ac, journalled.scheme, setting.guid,
                            pair->ac);
    wrote |= put_back_index(os::power_read_dc, os::power_write_dc, journalled.scheme, setting.guid,
                            pair->dc);
  }
  // Applied only when that scheme is the active one: a scheme chosen since stays chosen.
  if (wrote && *active == journalled.scheme) os::power_set_active_scheme(journalled.scheme);
}

}  // namespace agent
