// The settings journal: what the agent saved of the settings it changes, in one small file of the
// user's (os.h says where), written whole before each change and removed after the restore. An
// agent that is killed, or a computer that loses power, during a lock leaves it behind for the
// next agent to put the settings back (settings_recovery.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agent/saved_settings.h"

namespace agent {

struct SettingsJournal {
  std::optional<SavedPower> power;
  std::optional<bool> beep;
  std::optional<SavedMute> mute;
  friend bool operator==(const SettingsJournal&, const SettingsJournal&) = default;
};

// Compact JSON: {"beep":..,"mute":{"endpoint":..,"muted":..},"power":{"scheme":"{GUID}",
// "settings":[{"ac":..,"dc":..,"setting":"{GUID}"},...]}}, each member only when saved.
std::string journal_text(const SettingsJournal& journal);

// The journal in text, or nothing when the text is not one: unknown members are ignored, but
// every known member must have its type and a value in its legal range (a power action index
// Windows defines, a non-empty endpoint id), and a power setting must be one the agent changes.
std::optional<SettingsJournal> parse_journal(std::string_view text);

// Replaces the journal with this one. A failure is fatal, naming the file that failed, so that the
// change it was to keep is never made unjournalled.
void write_journal(const SettingsJournal& journal);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, and back.
std::string guid_text(const os::Guid& guid);
std::optional<os::Guid> guid_from_text(std::string_view text);

}  // namespace agent
