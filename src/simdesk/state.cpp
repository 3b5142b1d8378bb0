#include "simdesk/state.h"

#include <cstdio>

namespace simdesk {

using nlohmann::json;

Scheme default_scheme(const std::string& guid, const std::string& name) {
  Scheme scheme{.guid = guid, .name = name, .settings = {}};
  // Shut down / sleep on battery, sleep / hibernate, hibernate / shut down: all non-zero, all
  // different, so a value put back into the wrong place shows.
  scheme.settings[kPowerButton] = PowerValue{.ac = 3, .dc = 1};
  scheme.settings[kSleepButton] = PowerValue{.ac = 1, .dc = 2};
  scheme.settings[kLid] = PowerValue{.ac = 2, .dc = 3};
  return scheme;
}

Endpoint default_endpoint(const std::string& name) {
  return Endpoint{.name = name,
                  .sessions = {AudioSession{.name = "System Sounds", .system_sounds = true},
                               AudioSession{.name = "Media Player"}}};
}

DeskState default_state() {
  DeskState state;
  state.schemes.push_back(default_scheme(kBalancedSchemeGuid, "balanced"));
  state.active_scheme = kBalancedSchemeGuid;
  state.endpoints.push_back(default_endpoint("speakers"));
  state.default_endpoint = "speakers";
  return state;
}

std::string guid_for_name(const std::string& name) {
  std::uint64_t a = 0xcbf29ce484222325ULL;
  std::uint64_t b = 0x84222325cbf29ce4ULL;
  for (unsigned char c : name) {
    a = (a ^ c) * 0x100000001b3ULL;
    b = (b ^ c) * 0x100000001b3ULL + 1;
  }
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", unsigned(a >> 32),
                unsigned((a >> 16) & 0xFFFF), unsigned(a & 0xFFFF), unsigned(b >> 48),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return text;
}

const char* setting_name_for_guid(const std::string& guid) {
  if (guid == kPowerButtonGuid) return kPowerButton;
  if (guid == kSleepButtonGuid) return kSleepButton;
  if (guid == kLidGuid) return kLid;
  return nullptr;
}

namespace {

json value_json(const PowerValue& value) {
  json out{{"ac", value.ac}, {"dc", value.dc}};
  json unreadable = json::array();
  if (value.ac_unreadable) unreadable.push_back("ac");
  if (value.dc_unreadable) unreadable.push_back("dc");
  if (!unreadable.empty()) out["unreadable"] = unreadable;
  return out;
}

PowerValue value_from(const json& in) {
  PowerValue value{.ac = in.at("ac").get<std::uint32_t>(), .dc = in.at("dc").get<std::uint32_t>()};
  for (const auto& side : in.value("unreadable", json::array())) {
    if (side == "ac") value.ac_unreadable = true;
    if (side == "dc") value.dc_unreadable = true;
  }
  return value;
}

json rect_json(const ClipRect& r) {
  return {{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

ClipRect rect_from(const json& in) {
  return ClipRect{in.at("left"), in.at("top"), in.at("right"), in.at("bottom")};
}

json optional_json(const std::optional<std::string>& value) {
  return value ? json(*value) : json(nullptr);
}

std::optional<std::string> optional_from(const json& in) {
  if (in.is_null()) return std::nullopt;
  return in.get<std::string>();
}

}  // namespace

void to_json(json& out, const DeskState& state) {
  json schemes = json::array();
  for (const Scheme& scheme : state.schemes) {
    json settings = json::object();
    for (const auto& [name, value] : scheme.settings) settings[name] = value_json(value);
    schemes.push_back({{"guid", scheme.guid}, {"name", scheme.name}, {"settings", settings}});
  }
  json endpoints = json::array();
  for (const Endpoint& endpoint : state.endpoints) {
    json sessions = json::array();
    for (const AudioSession& s : endpoint.sessions) {
      sessions.push_back(
          {{"name", s.name}, {"system_sounds", s.system_sounds}, {"muted", s.muted}});
    }
    endpoints.push_back(
        {{"name", endpoint.name}, {"sessions", sessions}, {"active", endpoint.active}});
  }
  json clip = state.clip ? rect_json(*state.clip) : json(nullptr);
  json others = json::array();
  for (const ClipRect& monitor : state.other_monitors) others.push_back(rect_json(monitor));
  json foreground = state.foreground_monitor ? json(*state.foreground_monitor) : json(nullptr);
  json pointer{{"x", state.pointer.x}, {"y", state.pointer.y}};
  out = {{"power", {{"active_scheme", optional_json(state.active_scheme)}, {"schemes", schemes}}},
         {"beep", state.beep},
         {"audio",
          {{"default_endpoint", optional_json(state.default_endpoint)}, {"endpoints", endpoints}}},
         {"cursor",
          {{"clip", clip},
           {"display_count", state.cursor_display_count},
           {"shown", state.cursor_display_count >= 0}}},
         {"screen", {{"width", state.screen_width}, {"height", state.screen_height}}},
         {"monitors", {{"others", others}, {"foreground", foreground}}},
         {"pointer", pointer},
         {"execution_state", state.execution_state},
         {"faults", state.faults},
         {"taken_hotkeys", state.taken_hotkeys}};
}

void from_json(const json& in, DeskState& state) {
  state = DeskState{};
  const json& power = in.at("power");
  state.active_scheme = optional_from(power.at("active_scheme"));
  for (const json& s : power.at("schemes")) {
    Scheme scheme{.guid = s.at("guid"), .name = s.at("name"), .settings = {}};
    for (const auto& [name, value] : s.at("settings").items())
      scheme.settings[name] = value_from(value);
    state.schemes.push_back(scheme);
  }
  state.beep = in.at("beep").get<bool>();
  const json& audio = in.at("audio");
  state.default_endpoint = optional_from(audio.at("default_endpoint"));
  for (const json& e : audio.at("endpoints")) {
    Endpoint endpoint{.name = e.at("name"), .sessions = {}, .active = e.value("active", true)};
    for (const json& s : e.at("sessions")) {
      endpoint.sessions.push_back(AudioSession{
          .name = s.at("name"), .system_sounds = s.at("system_sounds"), .muted = s.at("muted")});
    }
    state.endpoints.push_back(endpoint);
  }
  const json& cursor = in.at("cursor");
  if (!cursor.at("clip").is_null()) state.clip = rect_from(cursor.at("clip"));
  state.cursor_display_count = cursor.at("display_count");
  state.screen_width = in.at("screen").at("width");
  state.screen_height = in.at("screen").at("height");
  // Files written before monitors and the pointer were modelled have one monitor.
  const json monitors = in.value("monitors", json::object());
  for (const json& monitor : monitors.value("others", json::array()))
    state.other_monitors.push_back(rect_from(monitor));
  const json foreground = monitors.value("foreground", json(0));
  state.foreground_monitor =
      foreground.is_null() ? std::nullopt : std::optional(foreground.get<std::size_t>());
  if (in.contains("pointer")) state.pointer = Point{in["pointer"].at("x"), in["pointer"].at("y")};
  state.execution_state = in.at("execution_state");
  state.faults = in.value("faults", std::set<std::string>{});
  state.taken_hotkeys = in.value("taken_hotkeys", std::set<std::uint32_t>{});
}

}  // namespace simdesk
