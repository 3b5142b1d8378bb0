// The system-wide settings of the stand-in desktop, as Windows keeps them for every program:
// power schemes, the system beep, audio endpoints and their sessions, the cursor, the screen and
// the execution state, plus faults a test can arrange. Stored as JSON (state.json).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace simdesk {

enum class Side { ac, dc };

// One power setting of a scheme: its AC and DC indices, and which of the two reads fail.
struct PowerValue {
  std::uint32_t ac = 0;
  std::uint32_t dc = 0;
  bool ac_unreadable = false;
  bool dc_unreadable = false;
  friend bool operator==(const PowerValue&, const PowerValue&) = default;
};

// The three settings of the system-button subgroup, by their names in the state file.
inline constexpr const char* kPowerButton = "power_button";
inline constexpr const char* kSleepButton = "sleep_button";
inline constexpr const char* kLid = "lid";

// GUIDs in registry spelling, upper case with braces.
inline constexpr const char* kSystemButtonSubgroup = "{4F971E89-EEBD-4455-A8DE-9E59040E7347}";
inline constexpr const char* kPowerButtonGuid = "{7648EFA3-DD9C-4E3E-B566-50F929386280}";
inline constexpr const char* kSleepButtonGuid = "{96996BC0-AD50-47EC-923B-6F41874DD9EB}";
inline constexpr const char* kLidGuid = "{5CA83367-6E45-459F-A27B-476B1D01C936}";
inline constexpr const char* kBalancedSchemeGuid = "{381B4222-F694-41F0-9685-FF5BB260DF2E}";

struct Scheme {
  std::string guid;
  std::string name;
  std::map<std::string, PowerValue> settings;  // by kPowerButton, kSleepButton, kLid
  friend bool operator==(const Scheme&, const Scheme&) = default;
};

struct AudioSession {
  std::string name;
  bool system_sounds = false;
  bool muted = false;
  friend bool operator==(const AudioSession&, const AudioSession&) = default;
};

// An endpoint that is gone (unplugged, disabled) is not active: it keeps its sessions and their
// state for when it comes back, but none of them can be read or set meanwhile.
struct Endpoint {
  std::string name;
  std::vector<AudioSession> sessions;
  bool active = true;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

struct ClipRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

struct Point {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Failures a test can arrange for the agent's hook-thread set-up, "hook-thread-allocation": an
// allocation fails when the hook thread dispatches a message (a session change, for one),
// "hang-at-cursor-clip": the next cursor clip never returns (used up by the agent it hangs);
// "journal-write": every write of the agent's settings journal fails, as a full disk would;
// "power-write": the system refuses every write of a power setting.
inline constexpr const char* kFaultNames[] = {
    "keyboard-hook",        "mouse-hook", "window-class",           "create-window",
    "session-notification", "beep-read",  "hook-thread-allocation", "hang-at-cursor-clip",
    "journal-write",        "power-write"};

struct DeskState {
  std::vector<Scheme> schemes;
  std::optional<std::string> active_scheme;  // a scheme GUID; none: PowerGetActiveScheme fails
  bool beep = true;
  std::vector<Endpoint> endpoints;
  std::optional<std::string> default_endpoint;  // an endpoint name; none: no render device
  std::optional<ClipRect> clip;
  std::int32_t cursor_display_count = 0;  // ShowCursor's counter: shown while >= 0
  std::int32_t screen_width = 1920;       // the primary monitor, at 0,0
  std::int32_t screen_height = 1080;
  std::vector<ClipRect> other_monitors;  // in virtual-screen coordinates, beside the primary
  // The monitor that shows the foreground window: 0 the primary, 1 the first other one, ...;
  // none when there is no foreground window.
  std::optional<std::size_t> foreground_monitor = 0;
  Point pointer{960, 540};  // where the cursor is: at first the centre of the default primary
  std::uint32_t execution_state = 0;
  std::set<std::string> faults;           // names from kFaultNames
  std::set<std::uint32_t> taken_hotkeys;  // virtual keys another program holds as hot keys
  friend bool operator==(const DeskState&, const DeskState&) = default;
};

// The clean state of `init`: one active scheme whose three actions are all non-zero (and differ
// from one another), beep on, one default endpoint with an unmuted System Sounds session.
DeskState default_state();
Scheme default_scheme(const std::string& guid, const std::string& name);
Endpoint default_endpoint(const std::string& name);

// A stable GUID for a scheme made up by name.
std::string guid_for_name(const std::string& name);

// Maps the GUID of a system-button setting to its state name, or nullptr.
const char* setting_name_for_guid(const std::string& guid);

void to_json(nlohmann::json& out, const DeskState& state);
void from_json(const nlohmann::json& in, DeskState& state);

}  // namespace simdesk
