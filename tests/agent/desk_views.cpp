#include "desk_views.h"

#include <gtest/gtest.h>

namespace harness {

nlohmann::json guarded(const nlohmann::json& state) {
  return {{"power", state["power"]},
          {"beep", state["beep"]},
          {"audio", state["audio"]},
          {"cursor", state["cursor"]}};
}

const nlohmann::json& active_settings(const nlohmann::json& state) {
  for (const nlohmann::json& scheme : state["power"]["schemes"])
    if (scheme["guid"] == state["power"]["active_scheme"]) return scheme["settings"];
  static const nlohmann::json none = nlohmann::json::object();
  return none;
}

bool system_sounds_muted(const nlohmann::json& state, const std::string& endpoint) {
  for (const nlohmann::json& e : state["audio"]["endpoints"])
    if (e["name"] == endpoint)
      for (const nlohmann::json& session : e["sessions"])
        if (session["system_sounds"] == true) return session["muted"];
  ADD_FAILURE() << "no System Sounds session on " << endpoint;
  return false;
}

void expect_clean_stop(Agent& agent, const std::string& how) {
  if (how.empty()) {
    agent.close_input();
  } else {
    agent.write(how);
  }
  const std::vector<std::string> rest = agent.read_to_end();
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), kBye);
  EXPECT_EQ(agent.wait_exit(), 0);
  EXPECT_EQ(agent.error_output(), "");
}

void expect_refused(Agent& agent, const std::string& reason) {
  EXPECT_EQ(agent.read_to_end(), std::vector<std::string>{});
  EXPECT_EQ(agent.wait_exit(), 101);
  const std::string error = agent.error_output();
  EXPECT_NE(error.find(reason), std::string::npos) << error;
}

void wait_until_blocking(const SimDesk& desk) {
  desk.tool({"wait-hooks", std::to_string(kPatience.count())});
}

void expect_actions_zero(const nlohmann::json& state, const std::vector<const char*>& settings) {
  for (const char* setting : settings) {
    EXPECT_EQ(active_settings(state)[setting]["ac"], 0) << setting;
    EXPECT_EQ(active_settings(state)[setting]["dc"], 0) << setting;
  }
}

}  // namespace harness
