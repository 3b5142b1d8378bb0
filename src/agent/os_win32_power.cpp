// The active power scheme's values (powrprof). Each function is one call; the scheme handed back
// by PowerGetActiveScheme is freed with LocalFree through its holder.
#include "agent/os.h"  // first: it names constants that <windows.h> defines as macros

#include <windows.h>

#include <powrprof.h>

#include <memory>

namespace os {
namespace {

static_assert(sizeof(Guid) == sizeof(GUID));

GUID to_win32(const Guid& guid) {
  GUID out{};
  out.Data1 = guid.data1;
  out.Data2 = guid.data2;
  out.Data3 = guid.data3;
  for (std::size_t i = 0; i < guid.data4.size(); ++i) out.Data4[i] = guid.data4[i];
  return out;
}

Guid from_win32(const GUID& guid) {
  Guid out{guid.Data1, guid.Data2, guid.Data3, {}};
  for (std::size_t i = 0; i < out.data4.size(); ++i) out.data4[i] = guid.Data4[i];
  return out;
}

struct LocalFreeDeleter {
  void operator()(GUID* memory) const noexcept { LocalFree(memory); }
};

// The three GUIDs of one setting, in the layout the power calls take.
struct SettingPath {
  GUID scheme;
  GUID subgroup;
  GUID setting;
};

SettingPath path(const Guid& scheme, const Guid& subgroup, const Guid& setting) {
  return {to_win32(scheme), to_win32(subgroup), to_win32(setting)};
}

std::optional<std::uint32_t> read_index(decltype(&PowerReadACValueIndex) read, const Guid& scheme,
                                        const Guid& subgroup, const Guid& setting) {
  const SettingPath p = path(scheme, subgroup, setting);
  DWORD index = 0;
  if (read(nullptr, &p.scheme, &p.subgroup, &p.setting, &index) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return index;
}

bool write_index(decltype(&PowerWriteACValueIndex) write, const Guid& scheme, const Guid& subgroup,
                 const Guid& setting, std::uint32_t index) {
  const SettingPath p = path(scheme, subgroup, setting);
  return write(nullptr, &p.scheme, &p.subgroup, &p.setting, index) == ERROR_SUCCESS;
}

}  // namespace

std::optional<Guid> power_get_active_scheme() {
  GUID* raw = nullptr;
  const DWORD result = PowerGetActiveScheme(nullptr, &raw);
  const std::unique_ptr<GUID, LocalFreeDeleter> scheme(raw);
  if (result != ERROR_SUCCESS || !scheme) return std::nullopt;
  return from_win32(*scheme);
}

std::optional<std::uint32_t> power_read_ac(const Guid& scheme, const Guid& subgroup,
                                           const Guid& setting) {
  return read_index(PowerReadACValueIndex, scheme, subgroup, setting);
}

std::optional<std::uint32_t> power_read_dc(const Guid& scheme, const Guid& subgroup,
                                           const Guid& setting) {
  return read_index(PowerReadDCValueIndex, scheme, subgroup, setting);
}

bool power_write_ac(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index) {
  return write_index(PowerWriteACValueIndex, scheme, subgroup, setting, index);
}

bool power_write_dc(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index) {
  return write_index(PowerWriteDCValueIndex, scheme, subgroup, setting, index);
}

bool power_set_active_scheme(const Guid& scheme) {
  const GUID win32_scheme = to_win32(scheme);
  return PowerSetActiveScheme(nullptr, &win32_scheme) == ERROR_SUCCESS;
}

}  // namespace os
