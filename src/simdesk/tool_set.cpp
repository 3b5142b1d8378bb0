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

void set_fault(DeskState& state, const std::string& name) {
  for (const char* known : kFaultNames) {
    if (name == known) {
      state.faults.insert(name);
      return;
    }
  }
  throw UsageError("unknown failure: " + name);
}

// Applies one `set` to the state; args are the words after the setting's name.
void apply(DeskState& state, const std::string& what, const Words& args) {
  auto need = [&](std::size_t count) {
    if (args.size() < count) throw UsageError("set " + what + ": missing arguments (see help)");
  };
  if (what == "power") {
    need(3);
    PowerValue& value = active_scheme(state).settings[setting_name(args[0])];
    value.ac = number(args[1]);
    value.dc = number(args[2]);
  } else if (what == "no-scheme") {
    state.active_scheme.reset();
  } else if (what == "active-scheme") {
    need(1);
    set_active_scheme(state, args[0]);
  } else if (what == "unreadable") {
    need(1);
    set_unreadable(state, args);
  } else if (what == "no-audio") {
    state.endpoints.clear();
    state.default_endpoint.reset();
  } else if (what == "no-system-sounds") {
    std::erase_if(default_device(state).sessions,
                  [](const AudioSession& s) { return s.system_sounds; });
  } else if (what == "muted") {
    need(1);
    set_muted(state, flag(args[0], "true", "false"));
  } else if (what == "beep") {
    need(1);
    state.beep = flag(args[0], "on", "off");
  } else if (what == "default-endpoint") {
    need(1);
    set_default_endpoint(state, args[0]);
  } else if (what == "screen") {
    need(2);
    state.screen_width = static_cast<std::int32_t>(number(args[0]));
    state.screen_height = static_cast<std::int32_t>(number(args[1]));
  } else if (what == "fail") {
    need(1);
    set_fault(state, args[0]);
  } else if (what == "hotkey-taken") {
    need(1);
    state.taken_hotkeys.insert(number(args[0]));
  } else {
    throw UsageError("unknown setting: " + what);
  }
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
