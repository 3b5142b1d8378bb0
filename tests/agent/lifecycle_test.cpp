#include "agent/lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent_state.h"
#include "agent/settings_journal.h"
#include "common/fatal.h"
#include "fake_os.h"
#include "stdout_pipe.h"

namespace {

using Calls = std::vector<std::string>;

// Command input that the test feeds while the agent runs; reads wait for it.
class FedInput {
 public:
  void feed(std::string bytes, bool then_end = false) {
    std::lock_guard<std::mutex> hold(mutex_);
    pending_ += bytes;
    ended_ = ended_ || then_end;
    changed_.notify_all();
  }

  common::ByteSource source() {
    return [this](char* buffer, std::size_t size) -> std::ptrdiff_t {
      std::unique_lock<std::mutex> hold(mutex_);
      changed_.wait(hold, [this] { return !pending_.empty() || ended_; });
      const std::size_t count = std::min(size, pending_.size());
      pending_.copy(buffer, count);
      pending_.erase(0, count);
      return static_cast<std::ptrdiff_t>(count);
    };
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  bool ended_ = false;
};

Calls hotkey_registrations() {
  return {"register_hotkey 1000 4000 ad", "register_hotkey 1001 4000 b0",
          "register_hotkey 1002 4000 b1", "register_hotkey 1003 4000 b3",
          "register_hotkey 1004 4000 b2", "register_hotkey 1005 4000 a6",
          "register_hotkey 1006 4000 a7", "register_hotkey 1007 4000 a8",
          "register_hotkey 1008 4000 a9", "register_hotkey 1009 4000 aa",
          "register_hotkey 1010 4000 ab", "register_hotkey 1011 4000 ac",
          "register_hotkey 1012 4000 b4", "register_hotkey 1013 4000 b5",
          "register_hotkey 1014 4000 b6", "register_hotkey 1015 4000 b7"};
}

Calls hotkey_removals() {
  Calls calls;
  for (int id = 1000; id <= 1015; ++id) calls.push_back("unregister_hotkey " + std::to_string(id));
  return calls;
}

Calls joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct AgentRun {
  int exit_code;
  std::string output;
  fake_os::Desk desk;
};

AgentRun run_with(bool diag, fake_os::Desk desk, const std::string& input) {
  fake_os::reset(std::move(desk));
  agent::ACTIVE.store(true);
  FedInput fed;
  fed.feed(input, true);
  testing::internal::CaptureStdout();
  const int code = agent::run_agent(diag, fed.source());
  return {code, testing::internal::GetCapturedStdout(), fake_os::snapshot()};
}

// A normal-mode agent on desk, with its stop line already waiting, that must end with a fatal
// error before "ready": answers the error's message.
std::string fatal_message_of_run(fake_os::Desk desk) {
  fake_os::reset(std::move(desk));
  agent::ACTIVE.store(true);
  FedInput fed;
  fed.feed("{\"cmd\":\"stop\"}\n", true);
  testing::internal::CaptureStdout();
  std::string message = "(no fatal error)";
  try {
    agent::run_agent(false, fed.source());
  } catch (const common::FatalError& error) {
    message = error.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  return message;
}

// Every setting of desk_with_power() as it was, and no journal left.
void expect_settings_as_before(const fake_os::Desk& after) {
  EXPECT_EQ(after.power, fake_os::desk_with_power().power);
  EXPECT_TRUE(after.beep);
  EXPECT_FALSE(after.system_sounds.at("speakers"));
  EXPECT_EQ(after.journal, std::nullopt);
}

const Calls kHookThreadSetUp = {"raise_thread_priority", "install_keyboard_hook",
                                "install_mouse_hook"};
const Calls kWindowSetUp = {"register_class SparvelSidecarWts", "create_window SparvelSidecarWts",
                            "register_session_notification"};

TEST(Lifecycle, NormalModeChangesEverythingBeforeReadyAndRestoresInOrderBeforeBye) {
  const AgentRun run = run_with(false, fake_os::desk_with_power(), "{\"cmd\":\"stop\"}\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "{\"event\":\"ready\"}\n{\"event\":\"bye\"}\n");
  const Calls expected =
      joined({{"try_take_settings_journal_hold",
               "read_settings_journal",
               "power_get_active_scheme",
               "read_ac balanced/power",
               "read_dc balanced/power",
               "read_ac balanced/sleep",
               "read_dc balanced/sleep",
               "read_ac balanced/lid",
               "read_dc balanced/lid",
               "write_settings_journal",
               "write_ac balanced/power buttons 0",
               "write_dc balanced/power buttons 0",
               "write_ac balanced/sleep buttons 0",
               "write_dc balanced/sleep buttons 0",
               "write_ac balanced/lid buttons 0",
               "write_dc balanced/lid buttons 0",
               "set_active_scheme balanced",
               "set_thread_execution_state 80000003",
               "get_beep",
               "write_settings_journal",
               "set_beep false",
               "com_initialize",
               "default_audio_endpoint",
               "get_system_sounds_mute speakers",
               "write_settings_journal",
               "set_system_sounds_mute speakers true",
               "com_uninitialize"},
              kHookThreadSetUp,
              hotkey_registrations(),
              kWindowSetUp,
              {"foreground_monitor", "clip_cursor 960 540 961 541", "show_cursor false",
               "post_quit 4242", "unregister_session_notification", "destroy_window"},
              hotkey_removals(),
              {"clip_cursor_none", "show_cursor true", "com_initialize",
               "set_system_sounds_mute speakers false", "com_uninitialize", "set_beep true",
               "set_thread_execution_state 80000000", "write_ac balanced/power buttons 3",
               "write_dc balanced/power buttons 1", "write_ac balanced/sleep buttons 1",
               "write_dc balanced/sleep buttons 1", "write_ac balanced/lid buttons 1",
               "write_dc balanced/lid buttons 2", "set_active_scheme balanced",
               "remove_settings_journal", "release_settings_journal_hold"}});
  EXPECT_EQ(run.desk.calls, expected);
  EXPECT_EQ(run.desk.journal, std::nullopt);
  EXPECT_FALSE(agent::ACTIVE.load());
}

TEST(Lifecycle, TheJournalIsReadOnlyOnceTheHoldIsTaken) {
  fake_os::Desk desk = fake_os::desk_with_power();
  desk.hold_busy_tries = 2;
  const AgentRun run = run_with(false, desk, "{\"cmd\":\"stop\"}\n");
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_GE(run.desk.calls.size(), 4u);
  EXPECT_EQ(Calls(run.desk.calls.begin(), run.desk.calls.begin() + 4),
            (Calls{"try_take_settings_journal_hold", "try_take_settings_journal_hold",
                   "try_take_settings_journal_hold", "read_settings_journal"}));
  EXPECT_FALSE(run.desk.hold_taken);
}

TEST(Lifecycle, DiagnosticModeTouchesNoSystemSetting) {
  const AgentRun run = run_with(true, fake_os::desk_with_power(), "{\"cmd\":\"stop\"}\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "{\"event\":\"ready\"}\n{\"event\":\"bye\"}\n");
  EXPECT_EQ(run.desk.calls,
            joined({kHookThreadSetUp,
                    hotkey_registrations(),
                    kWindowSetUp,
                    {"post_quit 4242", "unregister_session_notification", "destroy_window"},
                    hotkey_removals()}));
}

TEST(Lifecycle, InputAlreadyEndedStillReportsReadyRestoresAndSaysBye) {
  const AgentRun run = run_with(false, fake_os::desk_with_power(), "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "{\"event\":\"ready\"}\n{\"event\":\"bye\"}\n");
  EXPECT_EQ(run.desk.power.at("balanced/lid").dc, 2u);
  EXPECT_TRUE(run.desk.beep);
  EXPECT_FALSE(run.desk.system_sounds.at("speakers"));
}

TEST(Lifecycle, WithoutSessionWindowTheAgentRunsAndStopsAllTheSame) {
  fake_os::Desk desk;
  desk.window_fails = true;
  const AgentRun run = run_with(true, desk, "{\"cmd\":\"stop\"}\n");
  EXPECT_EQ(run.output, "{\"event\":\"ready\"}\n{\"event\":\"bye\"}\n");
  const Calls& calls = run.desk.calls;
  for (const char* absent :
       {"register_session_notification", "unregister_session_notification", "destroy_window"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), absent), 0) << absent;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "unregister_hotkey 1015"), 1);
}

TEST(Lifecycle, FatalErrorOnTheMainThreadStopsBlockingThenRestoresWhatWasChanged) {
  fake_os::Desk desk = fake_os::desk_with_power();
  desk.screen_metrics_fatal = true;
  fake_os::reset(desk);
  agent::ACTIVE.store(true);
  FedInput fed;
  fed.feed("", true);
  testing::internal::CaptureStdout();
  EXPECT_THROW(agent::run_agent(false, fed.source()), common::FatalError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(agent::ACTIVE.load());
  const fake_os::Desk after = fake_os::snapshot();
  EXPECT_EQ(after.power, fake_os::desk_with_power().power);
  EXPECT_TRUE(after.beep);
  EXPECT_FALSE(after.system_sounds.at("speakers"));
  const Calls& calls = after.calls;
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  // The hook thread is gone before the first setting is put back.
  EXPECT_LT(at("post_quit 4242"), at("unregister_hotkey 1015"));
  EXPECT_LT(at("unregister_hotkey 1015"), at("clip_cursor_none"));
  // Every step of the restore went, so the journal went too, and only then the hold.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3], "set_active_scheme balanced");
  EXPECT_EQ(calls[calls.size() - 2], "remove_settings_journal");
  EXPECT_EQ(calls.back(), "release_settings_journal_hold");
  EXPECT_EQ(after.journal, std::nullopt);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_thread_execution_state 80000000"), 1);
}

struct HookFailureCase {
  const char* name;
  void (*arrange)(fake_os::Desk&);
  const char* message;
  Calls hook_thread_calls;  // all the hook thread does before it ends
};

void PrintTo(const HookFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class HookFailure : public testing::TestWithParam<HookFailureCase> {};

TEST_P(HookFailure, EndsFatallyBeforeReadyWithEverySettingPutBack) {
  fake_os::Desk desk = fake_os::desk_with_power();
  GetParam().arrange(desk);
  EXPECT_EQ(fatal_message_of_run(desk), GetParam().message);
  const fake_os::Desk after = fake_os::snapshot();
  expect_settings_as_before(after);
  // The hook thread registers nothing after the hook that failed, and the restore follows it.
  const Calls& calls = after.calls;
  const auto changed =
      std::find(calls.begin(), calls.end(), "set_system_sounds_mute speakers true");
  ASSERT_NE(changed, calls.end());
  const Calls expected =
      joined({{"com_uninitialize"}, GetParam().hook_thread_calls, {"com_initialize"}});
  const auto end = changed + 1 +
                   std::min<std::ptrdiff_t>(calls.end() - changed - 1,
                                            static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(Calls(changed + 1, end), expected);
  EXPECT_EQ(calls.back(), "release_settings_journal_hold");
  EXPECT_EQ(calls[calls.size() - 2], "remove_settings_journal");
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, HookFailure,
    testing::Values(HookFailureCase{"keyboard",
                                    [](fake_os::Desk& d) { d.keyboard_hook_fails = true; },
                                    "sparvel-hook: the keyboard hook cannot be installed",
                                    {"raise_thread_priority", "install_keyboard_hook"}},
                    HookFailureCase{
                        "mouse",
                        [](fake_os::Desk& d) { d.mouse_hook_fails = true; },
                        "sparvel-hook: the mouse hook cannot be installed",
                        {"raise_thread_priority", "install_keyboard_hook", "install_mouse_hook"}}),
    [](const testing::TestParamInfo<HookFailureCase>& info) {
      return std::string(info.param.name);
    });

// The journal write before each change fails in turn: the change it was to keep is never made,
// the agent ends before "ready", and what earlier changes did is put back.
struct JournalWriteCase {
  const char* name;
  int writes_that_work;
  const char* kept_change;
};

void PrintTo(const JournalWriteCase& c, std::ostream* out) {
  *out << c.name;
}

class JournalWriteFailure : public testing::TestWithParam<JournalWriteCase> {};

TEST_P(JournalWriteFailure, RefusesTheLockBeforeTheChangeItWasToKeep) {
  fake_os::Desk desk = fake_os::desk_with_power();
  desk.journal_writes_that_work = GetParam().writes_that_work;
  EXPECT_EQ(fatal_message_of_run(desk),
            "sparvel-hook: the settings journal cannot be written (cannot write "
            "/fake/settings-journal.json.tmp: No space left on device); the lock is refused "
            "before the change it was to keep");
  const fake_os::Desk after = fake_os::snapshot();
  EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(), GetParam().kept_change), 0);
  EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(), "install_keyboard_hook"), 0);
  expect_settings_as_before(after);
  // A journal that was never written is not removed either.
  EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(), "remove_settings_journal"),
            GetParam().writes_that_work == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, JournalWriteFailure,
    testing::Values(JournalWriteCase{"power", 0, "write_ac balanced/power buttons 0"},
                    JournalWriteCase{"beep", 1, "set_beep false"},
                    JournalWriteCase{"mute", 2, "set_system_sounds_mute speakers true"}),
    [](const testing::TestParamInfo<JournalWriteCase>& info) {
      return std::string(info.param.name);
    });

// A setting that cannot go back at a stop (its endpoint gone, a write the system refuses) stays
// journalled, alone, through a lock that still cannot put it back, and goes back at the first
// start that can.
struct KeptCase {
  const char* name;
  std::function<void(fake_os::Desk&)> fail;  // during the first lock, and still at the second
  std::function<void(fake_os::Desk&)> mend;  // before the third
  agent::KeptSettings kept;                  // what the journal holds after the first two
};

void PrintTo(const KeptCase& c, std::ostream* out) {
  *out << c.name;
}

class KeptSetting : public testing::TestWithParam<KeptCase> {};

// Runs a normal agent on the desk as it is, with change applied once its hooks are up.
AgentRun run_on_current_desk(const std::function<void(fake_os::Desk&)>& change) {
  agent::ACTIVE.store(true);
  FedInput fed;
  testing::internal::CaptureStdout();
  int code = -1;
  std::thread agent_main([&] { code = agent::run_agent(false, fed.source()); });
  fake_os::wait_for_message_loop();
  if (change) fake_os::change(change);
  fed.feed("{\"cmd\":\"stop\"}\n", true);
  agent_main.join();
  return {code, testing::internal::GetCapturedStdout(), fake_os::snapshot()};
}

TEST_P(KeptSetting, StaysJournalledAloneUntilAStartCanPutItBack) {
  const KeptCase& c = GetParam();
  fake_os::reset(fake_os::desk_with_power());
  const AgentRun first = run_on_current_desk(c.fail);
  EXPECT_EQ(first.output, "{\"event\":\"ready\"}\n{\"event\":\"bye\"}\n");
  ASSERT_TRUE(first.desk.journal.has_value());
  EXPECT_EQ(agent::parse_journal(*first.desk.journal), (agent::SettingsJournal{.kept = c.kept}));

  const AgentRun second = run_on_current_desk({});
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_TRUE(second.desk.journal.has_value());
  EXPECT_EQ(agent::parse_journal(*second.desk.journal), (agent::SettingsJournal{.kept = c.kept}));

  fake_os::change(c.mend);
  const AgentRun third = run_on_current_desk({});
  EXPECT_EQ(third.exit_code, 0);
  expect_settings_as_before(third.desk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptSetting,
    testing::Values(KeptCase{"endpoint_gone",
                             [](fake_os::Desk& d) { d.system_sounds.erase("speakers"); },
                             [](fake_os::Desk& d) { d.system_sounds["speakers"] = true; },
                             {.mute = {{"speakers", false}}}},
                    KeptCase{"power_writes_refused",
                             [](fake_os::Desk& d) { d.power_writes_refused = true; },
                             [](fake_os::Desk& d) { d.power_writes_refused = false; },
                             {.power = {agent::SavedPower{
                                  fake_os::kBalanced, agent::PowerPair{3, 1},
                                  agent::PowerPair{1, 1}, agent::PowerPair{1, 2}}}}},
                    KeptCase{"beep_write_refused",
                             [](fake_os::Desk& d) { d.beep_write_refused = true; },
                             [](fake_os::Desk& d) { d.beep_write_refused = false; },
                             {.beep = {true}}}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

void* session_window() {
  // The fake hands out one window token; the hook thread's create_session_window returned it.
  return os::create_session_window(u"probe");
}

TEST(Lifecycle, SessionLockIsReportedAndOtherWindowMessagesGoToTheDefaultProcedure) {
  fake_os::reset();
  agent::ACTIVE.store(true);
  FedInput fed;
  agent_test::StdoutPipe stdout_pipe;
  std::thread agent_main([&] { agent::run_agent(true, fed.source()); });
  fake_os::wait_for_message_loop();
  void* window = session_window();
  fake_os::post({os::WM_WTSSESSION_CHANGE, 7, 0, window});
  fake_os::post({os::WM_WTSSESSION_CHANGE, 8, 0, window});
  fake_os::post({os::WM_HOTKEY, 1003, 0, nullptr});
  fake_os::post({os::WM_WTSSESSION_CHANGE, 0x1'0000'0007, 0, window});
  // The key reporter writes the session locks, on its own thread.
  EXPECT_TRUE(stdout_pipe.wait_for(R"({"event":"session-lock"})", 2));
  fed.feed("{\"cmd\":\"stop\"}\n");
  agent_main.join();
  const std::string output = stdout_pipe.finish();
  // The reporter may write before the main thread has written "ready".
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(output.substr(start, end - start));
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{R"({"event":"bye"})", R"({"event":"ready"})",
                                              R"({"event":"session-lock"})",
                                              R"({"event":"session-lock"})"}));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"event":"bye"})");
  const Calls calls = fake_os::snapshot().calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "default_window_proc 2b1"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "dispatch 312"), 0);
}

// The end of the session reaches the session window: every setting is back and input passes
// before the window answers, the lock is reported as ended once, and the stop afterwards puts
// nothing back a second time.
TEST(Lifecycle, SessionEndPutsEverySettingBackBeforeTheWindowAnswers) {
  fake_os::reset(fake_os::desk_with_power());
  agent::ACTIVE.store(true);
  FedInput fed;
  agent_test::StdoutPipe stdout_pipe;
  std::thread agent_main([&] { agent::run_agent(false, fed.source()); });
  EXPECT_TRUE(stdout_pipe.wait_for(R"({"event":"ready"})", 1));
  void* window = session_window();
  fake_os::post({os::WM_QUERYENDSESSION, 0, 0, window});
  fake_os::post({os::WM_ENDSESSION, 1, 0, window});
  EXPECT_TRUE(stdout_pipe.wait_for(R"({"event":"session-lock"})", 1));
  const fake_os::Desk ended = fake_os::snapshot();
  expect_settings_as_before(ended);
  EXPECT_FALSE(agent::ACTIVE.load());
  EXPECT_EQ(std::count(ended.calls.begin(), ended.calls.end(), "clip_cursor_none"), 1);
  fed.feed("{\"cmd\":\"stop\"}\n");
  agent_main.join();
  EXPECT_EQ(stdout_pipe.finish(),
            "{\"event\":\"ready\"}\n{\"event\":\"session-lock\"}\n{\"event\":\"bye\"}\n");
  const Calls calls = fake_os::snapshot().calls;
  for (const char* once :
       {"clip_cursor_none", "set_beep true", "set_system_sounds_mute speakers false",
        "write_ac balanced/power buttons 3"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), once), 1) << once;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "default_window_proc 11"), 0);
}

}  // namespace
