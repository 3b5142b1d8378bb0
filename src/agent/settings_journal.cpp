#include "agent/settings_journal.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/fatal.h"
#include "common/strict_json.h"

namespace agent {

namespace {

using nlohmann::json;

json power_json(const SavedPower& power) {
  json settings = json::array();
  for (const PowerSetting& field : kPowerSettings) {
    if (const auto& pair = power.*field.pair)
      settings.push_back({{"setting", guid_text(field.guid)}, {"ac", pair->ac}, {"dc", pair->dc}});
  }
  return {{"scheme", guid_text(power.scheme)}, {"settings", settings}};
}

std::optional<std::uint32_t> index_in(const json& setting, const char* name) {
  auto value = setting.find(name);
  if (value == setting.end() || !value->is_number_unsigned()) return std::nullopt;
  const auto index = value->get<std::uint64_t>();
  if (index > kLastPowerActionIndex) return std::nullopt;
  return static_cast<std::uint32_t>(index);
}

std::optional<std::string> string_in(const json& object, const char* name) {
  auto value = object.find(name);
  if (value == object.end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// One saved setting into its place in power; false when it is not one the agent changes.
bool put_setting(const json& setting, SavedPower& power) {
  if (!setting.is_object()) return false;
  const auto guid = string_in(setting, "setting");
  const auto ac = index_in(setting, "ac");
  const auto dc = index_in(setting, "dc");
  const auto parsed = guid ? guid_from_text(*guid) : std::nullopt;
  if (!parsed || !ac || !dc) return false;
  for (const PowerSetting& field : kPowerSettings) {
    if (field.guid == *parsed && !(power.*field.pair)) {
      power.*field.pair = PowerPair{*ac, *dc};
      return true;
    }
  }
  return false;
}

std::optional<SavedPower> power_from(const json& in) {
  if (!in.is_object()) return std::nullopt;
  const auto scheme_text = string_in(in, "scheme");
  const auto scheme = scheme_text ? guid_from_text(*scheme_text) : std::nullopt;
  auto settings = in.find("settings");
  if (!scheme || settings == in.end() || !settings->is_array()) return std::nullopt;
  SavedPower power{*scheme, {}, {}, {}};
  for (const json& setting : *settings) {
    if (!put_setting(setting, power)) return std::nullopt;
  }
  return power;
}

std::optional<SavedMute> mute_from(const json& in) {
  if (!in.is_object()) return std::nullopt;
  const auto endpoint = string_in(in, "endpoint");
  auto muted = in.find("muted");
  if (!endpoint || endpoint->empty() || muted == in.end() || !muted->is_boolean())
    return std::nullopt;
  return SavedMute{*endpoint, muted->get<bool>()};
}

}  // namespace

std::string guid_text(const os::Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                unsigned{g.data1}, unsigned{g.data2}, unsigned{g.data3}, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

std::optional<os::Guid> guid_from_text(std::string_view text) {
  // Only the exact form guid_text writes: 38 characters, hex digits where they belong.
  constexpr std::string_view kForm = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != kForm.size()) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kForm[i] != 'X') {
      if (text[i] != kForm[i]) return std::nullopt;
      continue;
    }
    // Every run of digits in the form is whole bytes: read two at a time.
    const char* pair = text.data() + i;
    const auto [end, error] = std::from_chars(pair, pair + 2, bytes[next++], 16);
    if (error != std::errc{} || end != pair + 2) return std::nullopt;
    ++i;
  }
  os::Guid guid{};
  guid.data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
               std::uint32_t{bytes[2]} << 8 | bytes[3];
  guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return guid;
}

std::string journal_text(const SettingsJournal& journal) {
  json out = json::object();
  if (journal.power) out["power"] = power_json(*journal.power);
  if (journal.beep) out["beep"] = *journal.beep;
  if (journal.mute)
    out["mute"] = {{"endpoint", journal.mute->endpoint}, {"muted", journal.mute->muted}};
  return common::to_compact_json(out);
}

std::optional<SettingsJournal> parse_journal(std::string_view text) {
  std::optional<json> in = common::parse_strict_json(text);
  if (!in || !in->is_object()) return std::nullopt;
  SettingsJournal journal;
  if (auto power = in->find("power"); power != in->end()) {
    journal.power = power_from(*power);
    if (!journal.power) return std::nullopt;
  }
  if (auto beep = in->find("beep"); beep != in->end()) {
    if (!beep->is_boolean()) return std::nullopt;
    journal.beep = beep->get<bool>();
  }
  if (auto mute = in->find("mute"); mute != in->end()) {
    journal.mute = mute_from(*mute);
    if (!journal.mute) return std::nullopt;
  }
  return journal;
}

void write_journal(const SettingsJournal& journal) {
  if (auto error = os::write_settings_journal(journal_text(journal)))
    common::fatal("sparvel-hook: the settings journal cannot be written (" + *error +
                  "); the lock is refused before the change it was to keep");
}

}  // namespace agent
