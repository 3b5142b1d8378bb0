// What sparvel-hook changes on the stand-in desktop during a lock and what it leaves behind.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desk_views.h"

namespace {

using namespace harness;
using nlohmann::json;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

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
                    // The mute goes back where it was saved from; the new default keeps the
                    // mute its user gave it.
                    EXPECT_FALSE(system_sounds_muted(after, "speakers"));
                    EXPECT_TRUE(system_sounds_muted(after, "headphones"));
                  }},
        GuardCase{"saved_endpoint_gone_during_lock",
                  {},
                  {{"set", "no-audio"}},
                  [](const json&, const json&) {},
                  [](const json&, const json& after) {
                    EXPECT_EQ(after["audio"]["endpoints"], json::array());
                    EXPECT_EQ(after["beep"], true);
                  }},
        GuardCase{"beep_already_off",
                  {{"set", "beep", "off"}},
                  {},
                  [](const json&, const json& locked) { EXPECT_EQ(locked["beep"], false); },
                  [](const json&, const json& after) { EXPECT_EQ(after["beep"], false); }},
        // Without the beep's original nothing could put it back, so it is not touched.
        GuardCase{"beep_unreadable",
                  {{"set", "fail", "beep-read"}},
                  {},
                  [](const json&, const json& locked) {
                    EXPECT_EQ(locked["beep"], true);
                    expect_actions_zero(locked, {"power_button", "sleep_button", "lid"});
                  },
                  expect_restored},
        GuardCase{"small_screen",
                  {{"set", "screen", "1366", "768"}},
                  {},
                  [](const json&, const json& locked) {
                    EXPECT_EQ(locked["cursor"]["clip"],
                              (json{{"left", 683}, {"top", 384}, {"right", 684}, {"bottom", 385}}));
                  },
                  expect_restored}),
    [](const auto& info) { return std::string(info.param.name); });

// A hook that cannot be installed refuses the lock: the agent ends before "ready", even with its
// stop line already waiting, and puts back what it had changed.
struct HookFaultCase {
  const char* fault;
  const char* reason;
};

void PrintTo(const HookFaultCase& c, std::ostream* out) {
  *out << c.fault;
}

class HookFaults : public testing::TestWithParam<HookFaultCase> {};

TEST_P(HookFaults, RefuseTheLockWithEverySettingAsBefore) {
  SimDesk desk;
  desk.tool({"set", "fail", GetParam().fault});
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.write(kStop);
  expect_refused(agent, GetParam().reason);
  EXPECT_EQ(guarded(desk.show()), before);
  EXPECT_FALSE(std::filesystem::exists(desk.dir() + "/settings-journal.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, HookFaults,
    testing::Values(HookFaultCase{"keyboard-hook", "the keyboard hook cannot be installed"},
                    HookFaultCase{"mouse-hook", "the mouse hook cannot be installed"}),
    [](const auto& info) {
      std::string name = info.param.fault;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// An exception that leaves the hook thread's message loop ends the agent through std::terminate:
// what the lock had changed is put back first, the cursor too, and the journal goes with it.
TEST(AgentProcess, TerminateOnTheHookThreadPutsBackWhatWasChanged) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.expect_ready();
  desk.tool({"set", "fail", "hook-thread-allocation"});
  desk.tool_result({"session", "lock"});
  EXPECT_EQ(agent.read_to_end(), Lines{});
  EXPECT_EQ(agent.wait_exit(), 128 + SIGABRT);
  EXPECT_NE(agent.error_output().find("std::bad_alloc"), std::string::npos) << agent.error_output();
  EXPECT_EQ(guarded(desk.show()), before);
  EXPECT_FALSE(std::filesystem::exists(desk.dir() + "/settings-journal.json"));
}

TEST(AgentProcess, KilledAgentLeavesThePowerActionsAtNoAction) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  agent.kill_now();
  expect_actions_zero(desk.show(), {"power_button", "sleep_button", "lid"});
}

}  // namespace
