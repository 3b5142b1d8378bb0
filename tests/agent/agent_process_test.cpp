// sparvel-hook as a process on the stand-in desktop: its line protocol, its reports, its stop
// and the press-and-hold filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "agent/click_filter.h"
#include "desk_views.h"
#include "simdesk/client.h"
#include "simdesk/event.h"

namespace {

using namespace harness;
using nlohmann::json;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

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
         {"set_thread_execution_state", "power_", "com_", "system_sounds_mute", "audio_endpoint",
          "get_beep", "set_beep", "clip_cursor", "show_cursor", "settings_journal"})
      EXPECT_EQ(call.find(guard_call), std::string::npos) << call;
  }
}

TEST(AgentProcess, StopUndoesRegistrationsThenRestoresInOrder) {
  SimDesk desk;
  Agent agent(desk);
  agent.expect_ready();
  desk.tool({"clear-logs"});
  expect_clean_stop(agent, kStop);
  Lines expected = {"unregister_session_notification", "destroy_window"};
  expected.insert(expected.end(), 16, "unregister_hotkey");
  for (const char* call :
       {"clip_cursor_none", "show_cursor", "com_initialize", "set_system_sounds_mute",
        "com_uninitialize", "set_beep", "set_thread_execution_state", "power_write_ac",
        "power_write_dc", "power_write_ac", "power_write_dc", "power_write_ac", "power_write_dc",
        "power_set_active_scheme", "remove_settings_journal", "release_settings_journal_hold"})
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

// With two monitors the lock holds the cursor at the centre of the one that shows the foreground
// window (ours, as the lock starts), and a held press reaches the application there.
struct MonitorCase {
  const char* name;
  std::vector<std::vector<std::string>> arrange;
  json clip;
  std::string at;  // where the held press and its release are delivered
};

void PrintTo(const MonitorCase& c, std::ostream* out) {
  *out << c.name;
}

class Monitors : public testing::TestWithParam<MonitorCase> {};

TEST_P(Monitors, CursorAndHeldPressAreAtTheCentreOfTheForegroundMonitor) {
  SimDesk desk;
  for (const std::vector<std::string>& command : GetParam().arrange) desk.tool(command);
  Agent agent(desk);
  agent.expect_ready();
  wait_until_blocking(desk);
  EXPECT_EQ(desk.show()["cursor"]["clip"], GetParam().clip);
  EXPECT_EQ(desk.tool({"mouse", "left", "down"}).rfind("swallowed", 0), 0u);
  desk.tool({"wait-delivered", "1", std::to_string(kPatience.count())});
  EXPECT_EQ(desk.tool({"mouse", "left", "up"}).rfind("passed", 0), 0u);
  EXPECT_EQ(desk.lines_of({"delivered"}), (Lines{"mouse left down injected at " + GetParam().at,
                                                 "mouse left up at " + GetParam().at}));
  expect_clean_stop(agent, kStop);
  EXPECT_EQ(desk.show()["cursor"]["clip"], nullptr);
}

json clip_at(int x, int y) {
  return json{{"left", x}, {"top", y}, {"right", x + 1}, {"bottom", y + 1}};
}

const std::vector<std::string> kSecondMonitorRight = {"set", "monitor", "1920",
                                                      "0",   "1280",    "1024"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Monitors,
    testing::Values(MonitorCase{"second_monitor",
                                {kSecondMonitorRight, {"set", "foreground", "1"}},
                                clip_at(2560, 512),
                                "2560,512"},
                    MonitorCase{"second_monitor_left_of_primary",
                                {{"set", "monitor", "-1280", "0", "1280", "1024"},
                                 {"set", "foreground", "1"}},
                                clip_at(-640, 512),
                                "-640,512"},
                    MonitorCase{"primary",
                                {kSecondMonitorRight, {"set", "foreground", "0"}},
                                clip_at(960, 540),
                                "960,540"},
                    MonitorCase{"no_foreground_window",
                                {kSecondMonitorRight, {"set", "foreground", "none"}},
                                clip_at(960, 540),
                                "960,540"}),
    [](const auto& info) { return std::string(info.param.name); });

// How long the hook thread may take to answer one event while nobody reads the agent's output.
// Windows removes a low-level hook that has not answered within a second; the bound leaves a
// loaded machine its scheduling delays, and a hook thread that waits on the output never answers.
constexpr auto kHookAnswerLimit = 1500ms;

std::chrono::milliseconds timed_send(const SimDesk& desk, const std::string& line) {
  std::string error;
  const std::optional<simdesk::InputEvent> event = simdesk::parse_event_line(line, error);
  EXPECT_TRUE(event) << line << ": " << error;
  const auto start = std::chrono::steady_clock::now();
  const simdesk::SendResult sent = simdesk::send_event(desk.dir(), *event);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(sent.reply) << line << ": " << sent.error;
  return took;
}

// Diagnostic mode reports every key: far more reports than the output pipe and the key queue
// hold fill both while the test reads nothing, and the key reporter waits on the pipe.
TEST(AgentProcess, HookThreadAnswersWhileTheOutputIsNotRead) {
  SimDesk desk;
  Agent agent(desk, "1");
  agent.expect_ready();
  std::string keys;
  for (int i = 0; i < 2500; ++i) keys += "key 65 down\nkey 65 up\n";
  desk.tool({"send"}, keys);
  for (const char* line : {"session lock", "key 66 down", "mouse left down", "session lock"})
    EXPECT_LT(timed_send(desk, line), kHookAnswerLimit) << line;
  // Read again, the output brings the session locks, behind keys the queue still held.
  int locks = 0;
  while (locks < 2) {
    const std::optional<std::string> line = agent.read_line();
    ASSERT_TRUE(line);
    if (*line == R"({"event":"session-lock"})") ++locks;
  }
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
    desk_.tool({"wait-delivered", std::to_string(count), std::to_string(kPatience.count())});
    return desk_.lines_of({"delivered"});
  }

  // Sends the events from this process, one after the other as the tool would, and answers how
  // long they took: the hook saw the first and the last of them at most that far apart.
  std::chrono::milliseconds send_timed(const Lines& events) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& line : events) {
      std::string error;
      const std::optional<simdesk::InputEvent> event = simdesk::parse_event_line(line, error);
      EXPECT_TRUE(event) << line << ": " << error;
      if (!event) continue;
      const simdesk::SendResult sent = simdesk::send_event(desk_.dir(), *event);
      EXPECT_TRUE(sent.reply) << line << ": " << sent.error;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  SimDesk desk_;
  Agent agent_;
};

TEST_F(HoldFilter, PressReleasedBeforeHalfASecond_DeliversNothing) {
  const auto held = send_timed({"mouse left down", "mouse move", "mouse left up"});
  // Only a release that came before the replay could look makes this a short press.
  if (held >= agent::kHoldDelay) {
    GTEST_SKIP() << "the press took " << held.count() << " ms: not a short press";
  }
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

// Another program's injected presses and releases reach no application during a lock, and a
// foreign release does not cut short the user's own hold.
TEST_F(HoldFilter, ForeignInjectedPressesAndReleasesReachNoApplication) {
  const std::string verdicts =
      desk_.tool({"send"},
                 "mouse left down injected\nmouse left up injected\nmouse right down injected\n"
                 "mouse right up injected\nmouse left down\nmouse left up injected\n");
  EXPECT_EQ(verdicts, "swallowed\nswallowed\nswallowed\nswallowed\nswallowed\nswallowed\n");
  EXPECT_EQ(delivered_after_wait(1), Lines{"mouse left down injected"});
  EXPECT_EQ(desk_.tool({"mouse", "left", "up"}).rfind("passed", 0), 0u);
  EXPECT_EQ(desk_.lines_of({"delivered"}), (Lines{"mouse left down injected", "mouse left up"}));
}

// A logoff or shutdown during a lock: the system ends the agent once its windows have answered,
// without its stop, so every setting is back by then, and input passes.
TEST(AgentProcess, SessionEndDuringALockPutsEverySettingBackBeforeTheAgentIsEnded) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.expect_ready();
  wait_until_blocking(desk);
  EXPECT_EQ(desk.tool({"session", "end"}), "window\n");
  EXPECT_EQ(guarded(desk.show()), before);
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(desk.dir()) / "settings-journal.json"));
  EXPECT_EQ(desk.tool({"key", "65", "down"}).rfind("passed", 0), 0u);
  EXPECT_EQ(agent.read_line(), R"({"event":"session-lock"})");
  agent.kill_now();
  EXPECT_EQ(guarded(desk.show()), before);
}

}  // namespace
