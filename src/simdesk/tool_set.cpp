// `set ...` and `show`: arranging and printing the desktop's state.
#include <charconv>
#include <iostream>

#include "simdesk/client.h"
#include "simdesk/state_ops.h"
#include "simdesk/store.h"
#include "simdesk/tool.h"

namespace simdesk::tool {
namespace {

std::uint32_t number(const std::string& word) {
  std::uint32_t value = 0;
  int base = word.starts_with("0x") ? 16 : 10;
  const char* begin = word.data() + (base == 16 ? 2 : 0);
  auto [end, ec] = std::from_chars(begin, word.data() + word.size(), value, base);
  if (ec != std::errc{} || end != word.data() + word.size() || begin == end) {
    throw UsageError("not a number: " + word);
  }
  return value;
}

// A screen coordinate, which left of or above the primary monitor is negative.
std::int32_t coordinate(const std::string& word) {
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || end != word.data() + word.size() || word.empty()) {
    throw UsageError("not a coordinate: " + word);
  }
  return value;
}

bool flag(const std::string& word, const char* yes, const char* no) {
  if (word == yes) return true;
  if (word == no) return false;
  throw UsageError(std::string("expected ") + yes + " or " + no + ", not " + word);
}

const char* setting_name(const std::string& word) {
  if (word == "button") return kPowerButton;
  if (word == "sleep") return kSleepButton;
  if (word == "lid") return kLid;
  throw UsageError("expected button, sleep or lid, not " + word);
}

Scheme& active_scheme(DeskState& state) {
  Scheme* scheme = state.active_scheme ? find_scheme(state, *state.active_scheme) : nullptr;
  if (scheme == nullptr) throw UsageError("there is no active scheme (set active-scheme <name>)");
  return *scheme;
}

Endpoint& default_device(DeskState& state) {
  Endpoint* endpoint =
      state.default_endpoint ? find_endpoint(state, *state.default_endpoint) : nullptr;
  if (endpoint == nullptr)
    throw UsageError("there is no default endpoint (set default-endpoint <name>)");
  return *endpoint;
}

void set_unreadable(DeskState& state, const Words& args) {
  PowerValue& value = active_scheme(state).settings[setting_name(args.at(0))];
  std::string side = args.size() > 1 ? args[1] : "both";
  if (side != "ac" && side != "dc" && side != "both") throw UsageError("expected ac, dc or both");
  value.ac_unreadable = value.ac_unreadable || side != "dc";
  value.dc_unreadable = value.dc_unreadable || side != "ac";
}

void set_active_scheme(DeskState& state, const std::string& name) {
  Scheme* found = nullptr;
  for (Scheme& s : state.schemes) {
    if (s.name == name) found = &s;
  }
  if (found == nullptr) {
    state.schemes.push_back(default_scheme(guid_for_name(name), name));
    found = &state.schemes.back();
  }
  state.active_scheme = found->guid;
}

void set_default_endpoint(DeskState& state, const std::string& name) {
  if (find_endpoint(state, name) == nullptr) state.endpoints.push_back(default_endpoint(name));
  state.default_endpoint = name;
}

void set_muted(DeskState& state, bool muted) {
  AudioSession* session = find_system_sounds(state);
  if (session == nullptr) throw UsageError("the default endpoint has no System Sounds session");
  session->muted = muted;
}

void set_fault(DeskState& state, const Words& args) {
  const std::string& name = args[0];
  const bool on = args.size() < 2 || flag(args[1], "on", "off");
  for (const char* known : kFaultNames) {
    if (name != known) continue;
    if (on) {
      state.faults.insert(name);
    } else {
      state.faults.erase(name);
    }
    return;
  }
  throw UsageError("unknown failure: " + name);
}

void set_endpoint(DeskState& state, const Words& args) {
  Endpoint* endpoint = find_endpoint(state, args[0]);
  if (endpoint == nullptr) throw UsageError("there is no endpoint " + args[0]);
  endpoint->active = !flag(args[1], "gone", "back");
}

struct Setting {
  const char* name;
  std::size_t args;  // at least this many words after the name
  void (*apply)(DeskState& state, const Words& args);
};

// Every `set`, by name; each changes only what it names.
constexpr Setting kSettings[] = {
    {"power", 3,
     [](DeskState& s, const Words& a) {
       PowerValue& value = active_scheme(s).settings[setting_name(a[0])];
       value.ac = number(a[1]);
       value.dc = number(a[2]);
     }},
    {"no-scheme", 0, [](DeskState& s, const Words&) { s.active_scheme.reset(); }},
    {"active-scheme", 1, [](DeskState& s, const Words& a) { set_active_scheme(s, a[0]); }},
    {"unreadable", 1, set_unreadable},
    {"no-audio", 0,
     [](DeskState& s, const Words&) {
       s.endpoints.clear();
       s.default_endpoint.reset();
     }},
    {"no-system-sounds", 0,
     [](DeskState& s, const Words&) {
       std::erase_if(default_device(s).sessions,
                     [](const AudioSession& x) { return x.system_sounds; });
     }},
    {"muted", 1, [](DeskState& s, const Words& a) { set_muted(s, flag(a[0], "true", "false")); }},
    {"beep", 1, [](DeskState& s, const Words& a) { s.beep = flag(a[0], "on", "off"); }},
    {"default-endpoint", 1, [](DeskState& s, const Words& a) { set_default_endpoint(s, a[0]); }},
    {"screen", 2,
     [](DeskState& s, const Words& a) {
       s.screen_width = static_cast<std::int32_t>(number(a[0]));
       s.screen_height = static_cast<std::int32_t>(number(a[1]));
     }},
    {"endpoint", 2, set_endpoint},
    {"monitor", 4,
     [](DeskState& s, const Words& a) {
       const std::int32_t left = coordinate(a[0]);
       const std::int32_t top = coordinate(a[1]);
       s.other_monitors.push_back(ClipRect{left, top,
                                           left + static_cast<std::int32_t>(number(a[2])),
                                           top + static_cast<std::int32_t>(number(a[3]))});
     }},
    {"foreground", 1,
     [](DeskState& s, const Words& a) {
       if (a[0] == "none") {
         s.foreground_monitor.reset();
         return;
       }
       const std::size_t index = number(a[0]);
       if (index > s.other_monitors.size()) throw UsageError("no monitor " + a[0]);
       s.foreground_monitor = index;
     }},
    {"fail", 1, set_fault},
    {"hotkey-taken", 1, [](DeskState& s, const Words& a) { s.taken_hotkeys.insert(number(a[0])); }},
};

void apply(DeskState& state, const std::string& what, const Words& args) {
  for (const Setting& setting : kSettings) {
    if (what != setting.name) continue;
    if (args.size() < setting.args)
      throw UsageError("set " + what + ": missing arguments (see help)");
    setting.apply(state, args);
    return;
  }
  throw UsageError("unknown setting: " + what);
}

}  // namespace

int run_set(const std::filesystem::path& dir, const Words& words) {
  if (words.empty()) throw UsageError("set what? (see help)");
  Words args(words.begin() + 1, words.end());
  update_state(dir, [&](DeskState& state) { apply(state, words[0], args); });
  return 0;
}

int run_show(const std::filesystem::path& dir, const Words& words) {
  nlohmann::json state = load_state(dir);
  if (auto status = query_status(dir)) {
    state["agent"] = *status;
  } else {
    state["agent"] = nullptr;
  }
  if (words.empty()) {
    std::cout << state.dump(2) << "\n";
    return 0;
  }
  if (!state.contains(words[0])) throw UsageError("no such part of the state: " + words[0]);
  std::cout << state[words[0]].dump(2) << "\n";
  return 0;
}

}  // namespace simdesk::tool
