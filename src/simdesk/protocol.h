// What the tool and an agent's listener say to each other. Requests are one JSON line,
// {"op":"event","event":"key 65 down"} or {"op":"status"}; the reply to an event comes only after
// the hooks have run and the delivered log has been written.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace simdesk {

enum class Outcome {
  passed,         // reached the application under the cursor (delivered log)
  swallowed,      // a hook kept it
  hotkey,         // went to a hot-key thread as WM_HOTKEY
  hotkey_repeat,  // an auto-repeat of a MOD_NOREPEAT hot key: no message at all
  window,         // a session change that reached at least one window
  no_window,      // a session change nobody had registered for
};

struct Reply {
  Outcome outcome = Outcome::passed;
  bool hooked = false;  // a low-level hook saw the event
  int hotkey_id = 0;    // hotkey and hotkey_repeat
  int windows = 0;      // window: how many windows received it
  friend bool operator==(const Reply&, const Reply&) = default;
};

// For people: "swallowed", "passed", "passed (no hook)", "hotkey 1000", "window", "no window", ...
std::string reply_text(const Reply& reply);

nlohmann::json reply_json(const Reply& reply);
std::optional<Reply> reply_from_json(const nlohmann::json& in);

}  // namespace simdesk
