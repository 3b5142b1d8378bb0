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

// Answers whether both writes took effect; each is tried.
bool write_power_pair(const os::Guid& scheme, const os::Guid& setting, const PowerPair& pair) {
  const bool ac = os::power_write_ac(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, pair.ac);
  const bool dc = os::power_write_dc(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, pair.dc);
  return ac && dc;
}

enum class PutBack { written, left_alone, failed };

// Writes saved back where the setting still does nothing; one someone changed since is left.
PutBack put_back_index(decltype(&os::power_read_ac) read, decltype(&os::power_write_ac) write,
                       const os::Guid& scheme, const os::Guid& setting, std::uint32_t saved) {
  const std::optional<std::uint32_t> now = read(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting);
  if (!now) return PutBack::failed;
  if (*now != kNoAction) return PutBack::left_alone;
  return write(scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, setting, saved) ? PutBack::written
                                                                        : PutBack::failed;
}

bool any_pair(const SavedPower& power) {
  for (const PowerSetting& setting : kPowerSettings)
    if (power.*setting.pair) return true;
  return false;
}

// The scheme's settings that did not go back, or nothing when none is left.
std::optional<SavedPower> left_over(const SavedPower& left) {
  if (!any_pair(left)) return std::nullopt;
  return left;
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

// A setting whose writes were all refused is unchanged, and so has nothing to put back.
bool disable_power(const SavedPower& saved) {
  bool any_written = false;
  for (const PowerSetting& setting : kPowerSettings) {
    if (!(saved.*setting.pair)) continue;
    const os::Guid& guid = setting.guid;
    any_written |= os::power_write_ac(saved.scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, guid, 0);
    any_written |= os::power_write_dc(saved.scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, guid, 0);
  }
  os::power_set_active_scheme(saved.scheme);
  return any_written;
}

// A switch back to the saved scheme that is refused keeps nothing: its values are written, and
// nothing a later start does would apply them better than the next switch of scheme.
std::optional<SavedPower> restore_power(const SavedPower& saved) {
  SavedPower left{saved.scheme, {}, {}, {}};
  for (const PowerSetting& setting : kPowerSettings) {
    const std::optional<PowerPair>& pair = saved.*setting.pair;
    if (pair && !write_power_pair(saved.scheme, setting.guid, *pair)) left.*setting.pair = pair;
  }
  os::power_set_active_scheme(saved.scheme);
  return left_over(left);
}

std::optional<SavedPower> recover_power(const SavedPower& journalled) {
  const std::optional<os::Guid> active = os::power_get_active_scheme();
  if (!active) return journalled;
  SavedPower left{journalled.scheme, {}, {}, {}};
  bool wrote = false;
  for (const PowerSetting& setting : kPowerSettings) {
    const std::optional<PowerPair>& pair = journalled.*setting.pair;
    if (!pair) continue;
    const PutBack ac = put_back_index(os::power_read_ac, os::power_write_ac, journalled.scheme,
                                      setting.guid, pair->ac);
    const PutBack dc = put_back_index(os::power_read_dc, os::power_write_dc, journalled.scheme,
                                      setting.guid, pair->dc);
    wrote = wrote || ac == PutBack::written || dc == PutBack::written;
    if (ac == PutBack::failed || dc == PutBack::failed) left.*setting.pair = pair;
  }
  // Applied only when that scheme is the active one: a scheme chosen since stays chosen.
  if (wrote && *active == journalled.scheme) os::power_set_active_scheme(journalled.scheme);
  return left_over(left);
}

}  // namespace agent
