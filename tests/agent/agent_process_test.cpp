// sparvel-hook as a process on the stand-in desktop: its line protocol, its reports, what it
// changes on the desktop during a lock and what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "process_harness.h"

namespace {

using harness::Agent;
using harness::SimDesk;
using nlohmann::json;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const std::string kStop = "{\"cmd\":\"stop\"}\n";
const std::string kReady = R"({"event":"ready"})";
const std::string kBye = R"({"event":"bye"})";

// The parts of the desktop that the agent puts back as they were. The execution state is not
// among them: the stop leaves it at ES_CONTINUOUS alone, whatever it was before.
json guarded(const json& state) {
  return {{"power", state["power"]},
          {"beep", state["beep"]},
          {"audio", state["audio"]},
          {"cursor", state["cursor"]}};
}

const json& active_settings(const json& state) {
  for (const json& scheme : state["power"]["schemes"])
    if (scheme["guid"] == state["power"]["active_scheme"]) return scheme["settings"];
  static const json none = json::object();
  return none;
}

bool system_sounds_muted(const json& state, const std::string& endpoint) {
  for (const json& e : state["audio"]["endpoints"])
    if (e["name"] == endpoint)
      for (const json& session : e["sessions"])
        if (session["system_sounds"] == true) return session["muted"];
  ADD_FAILURE() << "no System Sounds session on " << endpoint;
  return false;
}

// Ends the agent with its input closed and checks that it said goodbye cleanly.
void expect_clean_stop(Agent& agent, const std::string& how = "") {
  if (how.empty()) {
    agent.close_input();
  } else {
    agent.write(how);
  }
  const Lines rest = agent.read_to_end();
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), kBye);
  EXPECT_EQ(agent.wait_exit(), 0);
  EXPECT_EQ(agent.error_output(), "");
}

void wait_until_blocking(const SimDesk& desk) {
  desk.tool({"wait-hooks", "10"});
}

TEST(AgentProcess, InputAlreadyAtItsEnd_ReadyThenByeAndNothingLeftChanged) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.close_input();
  EXPECT_EQ(agent.read_to_end(), (Lines{kReady, kBye}));
  EXPECT_EQ(agent.wait_exit(), 0);
  EXPECT_EQ(agent.error_output(), "");
  EXPECT_EQ(guarded(desk.show()), before);
}

TEST(AgentProcess, IgnoresLinesThatAreNotTheStopCommand) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  agent.write(
      "\n   \n{\"cmd\":\"STOP\"}\n{\"cmd\":\"stop \"}\n[{\"cmd\":\"stop\"}]\nstop\n"
      "{\"cmd\":\"stop\"} please\n{\"CMD\":\"stop\"}\n{\"cmd\":[\"stop\"]}\n");
  EXPECT_EQ(agent.read_line(800ms), std::nullopt);
  EXPECT_EQ(agent.wait_exit(0ms), std::nullopt);
  expect_clean_stop(agent, "{\"x\":0, \"cmd\" : \"stop\" }\r\n");
}

TEST(AgentProcess, LineOfInvalidUtf8EndsTheLockLikeTheEndOfInput) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.expect_ready();
  expect_clean_stop(agent, "{\"cmd\":\"\xC0\xAF\"}\n");
  EXPECT_EQ(guarded(desk.show()), before);
}

TEST(AgentProcess, StopFollowedByMoreLinesInOneWriteStopsOnce) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  agent.write(kStop + kStop + "{\"cmd\":\"stop\"}\nmore\n");
  EXPECT_EQ(agent.read_to_end(), Lines{kBye});
  EXPECT_EQ(agent.wait_exit(), 0);
}

struct KeyModeCase {
  const char* name;
  std::optional<std::string> diag;
  const char* verdict;  // what the tool says of each key event
  bool delivered;
};

void PrintTo(const KeyModeCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyReports : public testing::TestWithParam<KeyModeCase> {};

TEST_P(KeyReports, EveryTransitionIsReportedIncludingSysKeysAndRepeats) {
  SimDesk desk;
  Agent agent(desk, GetParam().diag);
  agent.expect_ready();
  const Lines events = {"key 65 down", "key 65 down",     "key 65 down",
                        "key 65 up",   "key 18 down sys", "key 18 up sys"};
  std::string script;
  for (const std::string& event : events) script += event + "\n";
  const std::string verdicts = desk.tool({"send"}, script);
  EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), '\n'), 6) << verdicts;
  EXPECT_EQ(verdicts.find(GetParam().verdict), 0u) << verdicts;
  Lines reported;
  for (int i = 0; i < 6; ++i) reported.push_back(agent.read_line().value_or("(none)"));
  EXPECT_EQ(
      reported,
      (Lines{R"({"down":true,"event":"key","vk":65})", R"({"down":true,"event":"key","vk":65})",
             R"({"down":true,"event":"key","vk":65})", R"({"down":false,"event":"key","vk":65})",
             R"({"down":true,"event":"key","vk":18})", R"({"down":false,"event":"key","vk":18})"}));
  EXPECT_EQ(desk.lines_of({"delivered"}), GetParam().delivered ? events : Lines{});
  expect_clean_stop(agent, kStop);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyReports,
                         testing::Values(KeyModeCase{"normal", std::nullopt, "swallowed", false},
                                         KeyModeCase{"diagnostic", "1", "passed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AgentProcess, DiagnosticModeTouchesNoSettingAndStillGrabsMediaKeys) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk, "1");
  agent.expect_ready();
  EXPECT_EQ(guarded(desk.show()), before);
  EXPECT_EQ(desk.tool({"key", "0xB3", "down"}).rfind("hotkey 1003", 0), 0u);
  EXPECT_EQ(desk.tool({"key", "0xAF", "down"}).rfind("passed", 0), 0u);  // volume up stays free
  expect_clean_stop(agent, kStop);
  EXPECT_EQ(guarded(desk.show()), before);
  for (const std::string& call : desk.lines_of({"calls", "--names"})) {
    for (const char* guard_call :
         {"set_thread_execution_state", "power_", "com_", "set_system_sounds_mute", "get_beep",
          "set_beep", "clip_cursor", "show_cursor"})
      EXPECT_EQ(call.find(guard_call), std::string::npos) << call;
  }
}

struct DiagValueCase {
  const char* name;
  const char* value;
  bool diag;
};

void PrintTo(const DiagValueCase& c, std::ostream* out) {
  *out << c.name;
}

class DiagSwitch : public testing::TestWithParam<DiagValueCase> {};

TEST_P(DiagSwitch, OnlyTheSingleCharacterOneMeansDiagnosticMode) {
  SimDesk desk;
  Agent agent(desk, std::string(GetParam().value));
  agent.expect_ready();
  EXPECT_EQ(desk.show()["beep"], GetParam().diag);
  expect_clean_stop(agent, kStop);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DiagSwitch,
    testing::Values(DiagValueCase{"one", "1", true}, DiagValueCase{"empty", "", false},
                    DiagValueCase{"zero", "0", false}, DiagValueCase{"eleven", "11", false},
                    DiagValueCase{"word", "true", false}, DiagValueCase{"one_blank", "1 ", false},
                    DiagValueCase{"blank_one", " 1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// One arrangement of the desktop, what must hold while the agent blocks, and after it stopped.
struct GuardCase {
  const char* name;
  std::vector<std::vector<std::string>> before;
  std::vector<std::vector<std::string>> during;
  std::function<void(const json& initial, const json& locked)> check_locked;
  std::function<void(const json& initial, const json& after)> check_after;
};

void PrintTo(const GuardCase& c, std::ostream* out) {
  *out << c.name;
}

void expect_actions_zero(const json& state, std::vector<const char*> settings) {
  for (const char* setting : settings) {
    EXPECT_EQ(active_settings(state)[setting]["ac"], 0) << setting;
    EXPECT_EQ(active_settings(state)[setting]["dc"], 0) << setting;
  }
}

void expect_restored(const json& initial, const json& after) {
  EXPECT_EQ(guarded(after), guarded(initial));
}

void expect_locked_defaults(const json& initial, const json& locked) {
  expect_actions_zero(locked, {"power_button", "sleep_button", "lid"});
  EXPECT_EQ(locked["power"]["active_scheme"], initial["power"]["active_scheme"]);
  EXPECT_TRUE(system_sounds_muted(locked, "speakers"));
  EXPECT_EQ(locked["beep"], false);
  EXPECT_EQ(locked["cursor"]["clip"],
            (json{{"left", 960}, {"top", 540}, {"right", 961}, {"bottom", 541}}));
  EXPECT_EQ(locked["cursor"]["shown"], false);
  EXPECT_EQ(locked["execution_state"], 0x80000003u);
}

class GuardCases : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardCases, ChangesDuringTheLockAndPutsBackAfter) {
  SimDesk desk;
  for (const auto& command : GetParam().before) desk.tool(command);
  const json initial = desk.show();
  Agent agent(desk);
  agent.expect_ready();
  for (const auto& command : GetParam().during) desk.tool(command);
  GetParam().check_locked(initial, desk.show());
  expect_clean_stop(agent, kStop);
  const json after = desk.show();
  GetParam().check_after(initial, after);
  EXPECT_EQ(after["cursor"]["clip"], nullptr);
  EXPECT_EQ(after["cursor"]["shown"], true);
  EXPECT_EQ(after["execution_state"], 0x80000000u);
}

INSTANTIATE_TEST_SUITE_P(
    Desks, GuardCases,
    testing::Values(
        GuardCase{"plain",
                  {},
                  {},
                  expect_locked_defaults,
                  [](const json& initial, const json& after) {
                    EXPECT_EQ(after["power"], initial["power"]);
                    EXPECT_EQ(after["audio"], initial["audio"]);
                    EXPECT_EQ(after["beep"], true);
                  }},
        GuardCase{"shut_down_and_sleep_actions",
                  {{"set", "power", "button", "3", "1"}, {"set", "power", "lid", "1", "2"}},
                  {},
                  expect_locked_defaults,
                  [](const json&, const json& after) {
                    EXPECT_EQ(active_settings(after)["power_button"], (json{{"ac", 3}, {"dc", 1}}));
                    EXPECT_EQ(active_settings(after)["lid"], (json{{"ac", 1}, {"dc", 2}}));
                  }},
        GuardCase{"no_active_scheme",
                  {{"set", "no-scheme"}},
                  {},
                  [](const json& initial, const json& locked) {
                    EXPECT_EQ(locked["power"], initial["power"]);
                    EXPECT_EQ(locked["beep"], false);
                  },
                  [](const json& initial, const json& after) {
                    EXPECT_EQ(after["power"], initial["power"]);
                  }},
        GuardCase{"lid_unreadable",
                  {{"set", "unreadable", "lid", "dc"}},
                  {},
                  [](const json& initial, const json& locked) {
                    expect_actions_zero(locked, {"power_button", "sleep_button"});
                    EXPECT_EQ(active_settings(locked)["lid"], active_settings(initial)["lid"]);
                  },
                  [](const json& initial, const json& after) {
                    EXPECT_EQ(after["power"], initial["power"]);
                  }},
        GuardCase{"scheme_switched_during_lock",
                  {},
                  {{"set", "active-scheme", "saver"}},
                  [](const json&, const json&) {},
                  [](const json& initial, const json& after) {
                    EXPECT_EQ(after["power"]["active_scheme"], initial["power"]["active_scheme"]);
                    EXPECT_EQ(active_settings(after), active_settings(initial));
                  }},
        GuardCase{"no_audio",
                  {{"set", "no-audio"}},
                  {},
                  [](const json& initial, const json& locked) {
                    EXPECT_EQ(locked["audio"], initial["audio"]);
                  },
                  expect_restored},
        GuardCase{"already_muted",
                  {{"set", "muted", "true"}},
                  {},
                  [](const json&, const json& locked) {
                    EXPECT_TRUE(system_sounds_muted(locked, "speakers"));
                  },
                  [](const json&, const json& after) {
                    EXPECT_TRUE(system_sounds_muted(after, "speakers"));
                  }},
        GuardCase{"default_endpoint_changed_during_lock",
                  {},
                  {{"set", "default-endpoint", "headphones"}, {"set", "muted", "true"}},
                  [](const json&, const json& locked) {
                    EXPECT_TRUE(system_sounds_muted(locked, "speakers"));
                  },
                  [](const json&, const json& after) {
                    EXPECT_FALSE(system_sounds_muted(after, "headphones"));
                    // The endpoint that was default at start-up keeps the agent's mute.
                    EXPECT_TRUE(system_sounds_muted(after, "speakers"));
                  }},
        GuardCase{"beep_already_off",
                  {{"set", "beep", "off"}},
                  {},
                  [](const json&, const json& locked) { EXPECT_EQ(locked["beep"], false); },
                  [](const json&, const json& after) { EXPECT_EQ(after["beep"], false); }},
        GuardCase{"small_screen",
                  {{"set", "screen", "1366", "768"}},
                  {},
                  [](const json&, const json& locked) {
                    EXPECT_EQ(locked["cursor"]["clip"],
                              (json{{"left", 683}, {"top", 384}, {"right", 684}, {"bottom", 385}}));
                  },
                  expect_restored}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgentProcess, StopUndoesRegistrationsThenRestoresInOrder) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  desk.tool({"clear-logs"});
  expect_clean_stop(agent, kStop);
  Lines expected = {"unregister_session_notification", "destroy_window"};
  expected.insert(expected.end(), 16, "unregister_hotkey");
  for (const char* call :
       {"clip_cursor_none", "show_cursor", "set_system_sounds_mute", "set_beep", "com_uninitialize",
        "set_thread_execution_state", "power_write_ac", "power_write_dc", "power_write_ac",
        "power_write_dc", "power_write_ac", "power_write_dc", "power_set_active_scheme"})
    expected.push_back(call);
  Lines calls = desk.lines_of({"calls", "--names"});
  // The desktop logs a call once it is done, so the hook thread's teardown may appear before the
  // quit message that caused it; the restore steps come after both in any case.
  const auto quit = std::find(calls.begin(), calls.end(), "post_quit");
  ASSERT_NE(quit, calls.end());
  EXPECT_LT(quit - calls.begin(),
            std::find(calls.begin(), calls.end(), "clip_cursor_none") - calls.begin());
  calls.erase(quit);
  EXPECT_EQ(calls, expected);
}

TEST(AgentProcess, InputClosedDuringALockRestoresEverything) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.expect_ready();
  expect_clean_stop(agent);
  EXPECT_EQ(guarded(desk.show()), before);
}

TEST(AgentProcess, MainProgramGoneRestoresEverythingAndExitsCleanly) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.expect_ready();
  agent.close_output();
  agent.close_input();
  EXPECT_EQ(agent.wait_exit(), 0);
  EXPECT_EQ(agent.error_output(), "");
  EXPECT_EQ(guarded(desk.show()), before);
}

TEST(AgentProcess, KilledAgentLeavesThePowerActionsAtNoAction) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  agent.kill_now();
  expect_actions_zero(desk.show(), {"power_button", "sleep_button", "lid"});
}

TEST(AgentProcess, SessionLockIsReportedAndOtherSessionChangesAreNot) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  desk.tool({"session", "lock"});
  EXPECT_EQ(agent.read_line(), R"({"event":"session-lock"})");
  desk.tool({"session", "unlock"});
  desk.tool({"session", "logon"});
  EXPECT_EQ(agent.read_line(800ms), std::nullopt);
  desk.tool({"session", "lock"});
  EXPECT_EQ(agent.read_line(), R"({"event":"session-lock"})");
  expect_clean_stop(agent, kStop);
}

// Timed cases of the press-and-hold filter: the desktop runs events in order, and the margins
// leave seconds for a loaded machine.
class HoldFilter : public testing::Test {
 protected:
  HoldFilter() : agent_(desk_) {
    agent_.expect_ready();
    wait_until_blocking(desk_);
  }
  ~HoldFilter() override { expect_clean_stop(agent_, kStop); }

  Lines delivered_after_wait(int count) {
    desk_.tool({"wait-delivered", std::to_string(count), "10"});
    return desk_.lines_of({"delivered"});
  }

  SimDesk desk_;
  Agent agent_;
};

TEST_F(HoldFilter, PressReleasedBeforeHalfASecond_DeliversNothing) {
  desk_.tool({"send"}, "mouse left down\nmouse move\nmouse left up\n");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(desk_.lines_of({"delivered"}), Lines{});
}

TEST_F(HoldFilter, LeftPressHeld_DeliversOneInjectedDownThenMovesAndTheRelease) {
  EXPECT_EQ(desk_.tool({"mouse", "left", "down"}).rfind("swallowed", 0), 0u);
  EXPECT_EQ(delivered_after_wait(1), Lines{"mouse left down injected"});
  EXPECT_EQ(desk_.tool({"mouse", "move"}).rfind("passed", 0), 0u);
  EXPECT_EQ(desk_.tool({"mouse", "left", "up"}).rfind("passed", 0), 0u);
  EXPECT_EQ(desk_.tool({"mouse", "move"}).rfind("swallowed", 0), 0u);
  EXPECT_EQ(desk_.lines_of({"delivered"}),
            (Lines{"mouse left down injected", "mouse move", "mouse left up"}));
}

TEST_F(HoldFilter, RightPressHeld_DeliversARightDown) {
  desk_.tool({"mouse", "right", "down"});
  EXPECT_EQ(delivered_after_wait(1), Lines{"mouse right down injected"});
  desk_.tool({"mouse", "right", "up"});
  EXPECT_EQ(desk_.lines_of({"delivered"}), (Lines{"mouse right down injected", "mouse right up"}));
}

TEST_F(HoldFilter, RightPressDuringALeftHoldChangesNothing) {
  desk_.tool({"send"}, "mouse left down\nmouse right down\nmouse right up\nmouse wheel\n");
  EXPECT_EQ(delivered_after_wait(1), Lines{"mouse left down injected"});
  std::this_thread::sleep_for(700ms);
  desk_.tool({"send"}, "mouse right down\nmouse right up\nmouse middle down\nmouse left up\n");
  EXPECT_EQ(desk_.lines_of({"delivered"}), (Lines{"mouse left down injected", "mouse left up"}));
}

}  // namespace
