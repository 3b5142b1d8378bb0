// What the agent tests read off the stand-in desktop, and how they end an agent.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_harness.h"

namespace harness {

inline const std::string kStop = "{\"cmd\":\"stop\"}\n";
inline const std::string kReady = R"({"event":"ready"})";
inline const std::string kBye = R"({"event":"bye"})";

// The parts of the desktop that the agent puts back as they were. The execution state is not
// among them: the stop leaves it at ES_CONTINUOUS alone, whatever it was before.
nlohmann::json guarded(const nlohmann::json& state);

// The button and lid settings of the active scheme.
const nlohmann::json& active_settings(const nlohmann::json& state);

bool system_sounds_muted(const nlohmann::json& state, const std::string& endpoint);

void expect_actions_zero(const nlohmann::json& state, const std::vector<const char*>& settings);

// Ends the agent (input closed when how is empty, else how written) and checks that it said
// goodbye cleanly: "bye" last, exit code 0, nothing on standard error.
void expect_clean_stop(Agent& agent, const std::string& how = "");

// Checks that the agent ended with a fatal error before "ready": no report line at all, exit code
// 101, and reason in what it wrote on standard error.
void expect_refused(Agent& agent, const std::string& reason);

// Waits until the agent has both hooks installed on the desktop.
void wait_until_blocking(const SimDesk& desk);

}  // namespace harness
