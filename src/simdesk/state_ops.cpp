#include "simdesk/state_ops.h"

#include <algorithm>

namespace simdesk {
namespace {

constexpr std::uint32_t kEsContinuous = 0x80000000;

// One lookup for reads and writes: the value of a system-button setting in a scheme, or null.
template <class State>
auto find_value(State& state, const std::string& scheme, const std::string& subgroup,
                const std::string& setting)
    -> decltype(&state.schemes.front().settings.begin()->second) {
  const char* name = setting_name_for_guid(setting);
  if (subgroup != kSystemButtonSubgroup || name == nullptr) return nullptr;
  for (auto& s : state.schemes) {
    if (s.guid != scheme) continue;
    auto it = s.settings.find(name);
    return it == s.settings.end() ? nullptr : &it->second;
  }
  return nullptr;
}

}  // namespace

Scheme* find_scheme(DeskState& state, const std::string& guid) {
  for (Scheme& s : state.schemes) {
    if (s.guid == guid) return &s;
  }
  return nullptr;
}

Endpoint* find_endpoint(DeskState& state, const std::string& name) {
  for (Endpoint& e : state.endpoints) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

Endpoint* find_active_endpoint(DeskState& state, const std::string& name) {
  Endpoint* endpoint = find_endpoint(state, name);
  return endpoint != nullptr && endpoint->active ? endpoint : nullptr;
}

AudioSession* find_system_sounds(DeskState& state) {
  return state.default_endpoint ? find_system_sounds(state, *state.default_endpoint) : nullptr;
}

AudioSession* find_system_sounds(DeskState& state, const std::string& name) {
  Endpoint* endpoint = find_endpoint(state, name);
  if (endpoint == nullptr) return nullptr;
  for (AudioSession& s : endpoint->sessions) {
    if (s.system_sounds) return &s;
  }
  return nullptr;
}

std::optional<std::uint32_t> power_read(const DeskState& state, const std::string& scheme,
                                        const std::string& subgroup, const std::string& setting,
                                        Side side) {
  const PowerValue* value = find_value(state, scheme, subgroup, setting);
  if (value == nullptr) return std::nullopt;
  if (side == Side::ac) return value->ac_unreadable ? std::nullopt : std::optional(value->ac);
  return value->dc_unreadable ? std::nullopt : std::optional(value->dc);
}

bool power_write(DeskState& state, const std::string& scheme, const std::string& subgroup,
                 const std::string& setting, Side side, std::uint32_t index) {
  PowerValue* value = find_value(state, scheme, subgroup, setting);
  if (value == nullptr) return false;
  (side == Side::ac ? value->ac : value->dc) = index;
  return true;
}

bool power_set_active(DeskState& state, const std::string& scheme) {
  if (find_scheme(state, scheme) == nullptr) return false;
  state.active_scheme = scheme;
  return true;
}

std::optional<bool> system_sounds_mute(DeskState& state, const std::string& endpoint) {
  if (find_active_endpoint(state, endpoint) == nullptr) return std::nullopt;
  const AudioSession* session = find_system_sounds(state, endpoint);
  if (session == nullptr) return std::nullopt;
  return session->muted;
}

bool set_system_sounds_mute(DeskState& state, const std::string& endpoint, bool mute) {
  if (find_active_endpoint(state, endpoint) == nullptr) return false;
  AudioSession* session = find_system_sounds(state, endpoint);
  if (session == nullptr) return false;
  session->muted = mute;
  return true;
}

std::vector<ClipRect> monitors(const DeskState& state) {
  std::vector<ClipRect> all{ClipRect{0, 0, state.screen_width, state.screen_height}};
  all.insert(all.end(), state.other_monitors.begin(), state.other_monitors.end());
  return all;
}

std::optional<ClipRect> foreground_monitor(const DeskState& state) {
  const std::vector<ClipRect> all = monitors(state);
  if (!state.foreground_monitor || *state.foreground_monitor >= all.size()) return std::nullopt;
  return all[*state.foreground_monitor];
}

void clip_cursor(DeskState& state, const std::optional<ClipRect>& rect) {
  if (!rect) {
    state.clip.reset();
    return;
  }
  ClipRect bounds = monitors(state).front();
  for (const ClipRect& m : monitors(state)) {
    bounds = ClipRect{std::min(bounds.left, m.left), std::min(bounds.top, m.top),
                      std::max(bounds.right, m.right), std::max(bounds.bottom, m.bottom)};
  }
  ClipRect r = *rect;
  r.left = std::clamp(r.left, bounds.left, bounds.right);
  r.right = std::clamp(r.right, bounds.left, bounds.right);
  r.top = std::clamp(r.top, bounds.top, bounds.bottom);
  r.bottom = std::clamp(r.bottom, bounds.top, bounds.bottom);
  state.clip = r;
  // The cursor's pixel stays inside the rectangle, whose right and bottom edges are outside it.
  const Point at = state.pointer;
  state.pointer = Point{std::clamp(at.x, r.left, std::max(r.left, r.right - 1)),
                        std::clamp(at.y, r.top, std::max(r.top, r.bottom - 1))};
}

std::int32_t show_cursor(DeskState& state, bool show) {
  state.cursor_display_count += show ? 1 : -1;
  return state.cursor_display_count;
}

std::uint32_t set_execution_state(DeskState& state, std::uint32_t flags) {
  std::uint32_t before = state.execution_state;
  if (flags & kEsContinuous) state.execution_state = flags;
  return before;
}

}  // namespace simdesk
