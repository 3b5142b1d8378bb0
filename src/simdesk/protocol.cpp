#include "simdesk/protocol.h"

#include <array>
#include <utility>

namespace simdesk {
namespace {

constexpr std::array<std::pair<Outcome, const char*>, 6> kOutcomes{{
    {Outcome::passed, "passed"},
    {Outcome::swallowed, "swallowed"},
    {Outcome::hotkey, "hotkey"},
    {Outcome::hotkey_repeat, "hotkey-repeat"},
    {Outcome::window, "window"},
    {Outcome::no_window, "no-window"},
}};

const char* outcome_name(Outcome outcome) {
  for (const auto& [value, name] : kOutcomes) {
    if (value == outcome) return name;
  }
  return "passed";
}

}  // namespace

std::string reply_text(const Reply& reply) {
  switch (reply.outcome) {
    case Outcome::passed:
      return reply.hooked ? "passed" : "passed (no hook)";
    case Outcome::swallowed:
      return "swallowed";
    case Outcome::hotkey:
      return "hotkey " + std::to_string(reply.hotkey_id);
    case Outcome::hotkey_repeat:
      return "hotkey " + std::to_string(reply.hotkey_id) + " repeat (no message)";
    case Outcome::window:
      return "window";
    case Outcome::no_window:
      return "no window";
  }
  return "";
}

nlohmann::json reply_json(const Reply& reply) {
  return {{"outcome", outcome_name(reply.outcome)},
          {"hooked", reply.hooked},
          {"hotkey", reply.hotkey_id},
          {"windows", reply.windows}};
}

std::optional<Reply> reply_from_json(const nlohmann::json& in) {
  if (!in.is_object() || !in.contains("outcome")) return std::nullopt;
  Reply reply;
  bool known = false;
  for (const auto& [value, name] : kOutcomes) {
    if (in["outcome"] == name) {
      reply.outcome = value;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  reply.hooked = in.value("hooked", false);
  reply.hotkey_id = in.value("hotkey", 0);
  reply.windows = in.value("windows", 0);
  return reply;
}

}  // namespace simdesk
