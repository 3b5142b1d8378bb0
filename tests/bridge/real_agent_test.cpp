// The bridge with the real sparvel-hook on a stand-in desktop of its own: the agent is started
// from beside this program, as sparvel starts it from beside itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "desktop_hold.h"
#include "support/fake_agent_dir.h"
#include "support/lock_outcome.h"
#include "support/page_fixture.h"

namespace {

namespace fs = std::filesystem;
using bridge::KeyPair;
using bridge_test::agent_recorded;
using bridge_test::eventually;
using bridge_test::page;

struct ToolResult {
  int status;
  std::string output;
};

class RealAgent : public bridge_test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    desk_root_ = bridge_test::unique_temp_dir("sparvel-bridge-desk");
    desk_ = desk_root_ / "desk";
    bridge_test::set_env("SPARVEL_SIMDESK", desk_.c_str());
    ASSERT_EQ(tool("init").status, 0);
    before_ = show();
  }
  void TearDown() override {
    PageTest::TearDown();
    bridge_test::unset_env("SPARVEL_DIAG");
    std::error_code ignored;
    fs::remove_all(desk_root_, ignored);
  }

  // Runs sparvel-simdesk on this test's desktop, feeding it input when given.
  ToolResult tool(const std::string& args, const std::string& input = "") {
    fs::path program = fs::path(bridge::own_executable_path()).parent_path() / "sparvel-simdesk";
    std::string command = "SPARVEL_SIMDESK='" + desk_.string() + "' '" + program.string() + "' " +
                          args + (input.empty() ? " </dev/null" : "");
    if (!input.empty()) command = "printf '%s' '" + input + "' | " + command;
    ToolResult result{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      result.output.append(buffer, n);
    }
    result.status = ::pclose(pipe);
    return result;
  }

  nlohmann::json show() { return nlohmann::json::parse(tool("show").output); }

  // A lock as the page sends it, answered once the agent is ready. Only then is its session
  // window registered: the hooks come first.
  bridge::StartOutcome lock() { return bridge_test::lock_with(bridge::agent_path); }

  // The desktop as it was before the lock. Allowing sleep again leaves ES_CONTINUOUS alone in
  // the lasting execution state, which asks for nothing.
  bool restored() {
    nlohmann::json now = show();
    std::uint64_t execution = now["execution_state"].get<std::uint64_t>();
    now["execution_state"] = before_["execution_state"];
    return now == before_ && (execution & 0x3) == 0;
  }

  // The settings a lock journals are as before it. The stand-in keeps a killed agent's cursor
  // clip, display count and execution state, which Windows drops with the agent's thread.
  bool journalled_back() {
    nlohmann::json now = show();
    for (const char* part : {"power", "beep", "audio"}) {
      if (now[part] != before_[part]) return false;
    }
    return true;
  }

  std::vector<nlohmann::json> calls() {
    std::vector<nlohmann::json> lines;
    std::istringstream text(tool("calls").output);
    for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  std::size_t calls_named(const std::string& name) {
    std::string names = tool("calls --names").output;
    std::size_t count = 0;
    for (std::size_t at = 0; (at = names.find(name + "\n", at)) != std::string::npos; ++at) {
      if (at == 0 || names[at - 1] == '\n') ++count;
    }
    return count;
  }

  fs::path desk_root_;
  fs::path desk_;
  nlohmann::json before_;
};

TEST_F(RealAgent, LockTwiceStartsOneAgentAndUnlockReturnsWithEverythingRestored) {
  bridge::start_agent();
  bridge::start_agent();
  ASSERT_EQ(tool("wait-hooks " + std::to_string(bridge_test::kPatience.count())).status, 0);
  EXPECT_EQ(show()["power"]["schemes"][0]["settings"]["lid"]["ac"], 0);
  EXPECT_EQ(tool("key 65 down").output, "swallowed\n");
  // The agent reports the key from a thread of its own, after the tool has its answer.
  EXPECT_TRUE(eventually([] {
    return page().keys() == std::vector<KeyPair>{{65, true}};
  })) << testing::PrintToString(page().keys());

  bridge::stop_agent();
  EXPECT_TRUE(restored()) << show();
  EXPECT_EQ(calls_named("install_keyboard_hook"), 1u);
}

TEST_F(RealAgent, DiagnosticSwitchAndCurrentDirectoryReachTheAgent) {
  // The agent finds its desktop by a path relative to the current directory it is given.
  fs::path before = fs::current_path();
  fs::current_path(desk_root_);
  bridge_test::set_env("SPARVEL_SIMDESK", "desk");
  bridge_test::set_env("SPARVEL_DIAG", "1");
  bridge::start_agent();
  fs::current_path(before);

  ASSERT_EQ(tool("wait-hooks " + std::to_string(bridge_test::kPatience.count())).status, 0);
  EXPECT_EQ(tool("key 66 down").output, "passed\n");
  // The agent reports the key from a thread of its own, after the tool has its answer.
  EXPECT_TRUE(eventually([] {
    return page().keys() == std::vector<KeyPair>{{66, true}};
  })) << testing::PrintToString(page().keys());
  EXPECT_EQ(show()["power"], before_["power"]);
  bridge::stop_agent();
  EXPECT_TRUE(restored()) << show();
}

TEST_F(RealAgent, SessionLockSendsOneAutoUnlockAndStopsTheAgent) {
  const bridge::StartOutcome locked = lock();
  ASSERT_TRUE(locked.ready) << locked.cause;
  EXPECT_EQ(tool("session lock").output, "window\n");
  EXPECT_TRUE(eventually([] { return !agent_recorded(); })) << "the agent is still recorded";
  EXPECT_TRUE(eventually([&] { return restored(); })) << show();
  bridge::stop_agent();
  std::vector<bridge_test::Emitted> events = page().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, bridge::kAutoUnlockEvent);
  EXPECT_EQ(events[0].payload, "null");
}

TEST_F(RealAgent, TwoSessionLocksSendTwoAutoUnlocksAndStopTheAgentOnce) {
  const bridge::StartOutcome locked = lock();
  ASSERT_TRUE(locked.ready) << locked.cause;
  {
    // Holding AGENT keeps both stoppers waiting until both locks have reached the agent.
    auto held = bridge::AGENT->lock();
    EXPECT_EQ(tool("send", "session lock\nsession lock\n").output, "window\nwindow\n");
    EXPECT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 2; }))
        << page().count(bridge::kAutoUnlockEvent) << " auto-unlocks";
  }
  EXPECT_TRUE(eventually([&] { return restored(); })) << show();
  EXPECT_FALSE(agent_recorded());
  EXPECT_EQ(calls_named("post_quit"), 1u);
}

using simdesk_test::DesktopHold;

TEST_F(RealAgent, LockDuringTheSessionLockStopWaitsForTheFirstAgentToRestoreAndExit) {
  const bridge::StartOutcome locked = lock();
  ASSERT_TRUE(locked.ready) << locked.cause;
  std::atomic<bool> second_started{false};
  std::thread locker;
  {
    DesktopHold hold(desk_);
    EXPECT_EQ(tool("session lock").output, "window\n");
    // The stopper has taken the record; the first agent is now stuck restoring the desktop.
    ASSERT_TRUE(eventually([] { return !agent_recorded(); })) << "the agent is still recorded";
    locker = std::thread([&] {
      bridge::start_agent();
      second_started = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(second_started);
  }
  locker.join();
  ASSERT_EQ(tool("wait-hooks " + std::to_string(bridge_test::kPatience.count())).status, 0);
  bridge::stop_agent();
  EXPECT_TRUE(restored()) << show();
  EXPECT_EQ(calls_named("install_keyboard_hook"), 2u);
}

TEST_F(RealAgent, AgentHungBeforeReadyIsRefusedThenEndedByForceAndEverySettingGoesBack) {
  ASSERT_EQ(tool("set fail hang-at-cursor-clip").status, 0);
  // The agent changes every setting and installs its hooks, then hangs in its cursor clip.
  const bridge::StartOutcome outcome =
      bridge_test::lock_with(bridge::agent_path, {std::chrono::milliseconds(3000)});
  EXPECT_FALSE(outcome.ready);
  EXPECT_EQ(outcome.cause, "the agent was not ready in time");
  // The refused agent has had its time: it is ended by force at once, and a start that only puts
  // back what its journal holds follows, installing no hook of its own.
  bridge_test::worker_drained();
  EXPECT_FALSE(agent_recorded());
  EXPECT_TRUE(journalled_back()) << show();
  EXPECT_EQ(tool("key 65 down").output, "passed (no hook)\n");
  EXPECT_EQ(calls_named("install_keyboard_hook"), 1u);
}

pid_t recorded_pid() {
  auto agent = bridge::AGENT->lock();
  return agent->has_value() ? static_cast<pid_t>((*agent)->process.get()) : -1;
}

// An agent that ends during a lock other than by its own clean stop: every setting is back once
// the bridge has seen it go, with no lock asked (the cursor freed too), and the start that put
// them back made no call beyond the hold, the journal and the settings it put back.
struct UncleanEndCase {
  const char* name;
  int signal;        // sent to the agent during the lock
  bool then_unlock;  // the unlock comes after it (with a short stop limit)
};

void PrintTo(const UncleanEndCase& c, std::ostream* out) {
  *out << c.name;
}

class RealAgentEnd : public RealAgent, public testing::WithParamInterface<UncleanEndCase> {};

TEST_P(RealAgentEnd, EverySettingGoesBackWithNoLockAskedAndThePutBackChangesNothingElse) {
  const UncleanEndCase& c = GetParam();
  const bridge::StartOutcome locked = bridge_test::lock_with(
      bridge::agent_path, {bridge::kReadyLimit, std::chrono::milliseconds(2000)});
  ASSERT_TRUE(locked.ready) << locked.cause;
  EXPECT_EQ(tool("key 65 down").output, "swallowed\n");
  const std::size_t calls_before = calls().size();
  ASSERT_EQ(::kill(recorded_pid(), c.signal), 0);
  if (c.then_unlock) bridge::stop_agent();
  EXPECT_TRUE(eventually([&] { return !agent_recorded() && journalled_back(); })) << show();
  bridge_test::worker_drained();
  EXPECT_TRUE(journalled_back()) << show();
  EXPECT_TRUE(show()["cursor"]["clip"].is_null()) << show();
  EXPECT_FALSE(fs::exists(desk_ / "settings-journal.json"));
  EXPECT_EQ(tool("key 66 down").output, "passed (no hook)\n");
  const std::vector<nlohmann::json> all = calls();
  for (std::size_t i = calls_before; i < all.size(); ++i) {
    const std::string name = all[i]["call"];
    EXPECT_EQ(name.find("hook"), std::string::npos) << all[i];
    EXPECT_NE(name, "clip_cursor") << all[i];
    EXPECT_NE(name, "write_settings_journal") << all[i];
    EXPECT_NE(name, "set_thread_execution_state") << all[i];
    EXPECT_NE(name, "register_hotkey") << all[i];
    EXPECT_NE(name, "create_message_window") << all[i];
  }
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), c.then_unlock ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealAgentEnd,
                         testing::Values(UncleanEndCase{"Killed", SIGKILL, false},
                                         UncleanEndCase{"Crashed", SIGSEGV, false},
                                         UncleanEndCase{"HeldDuringItsUnlockAndEndedByForce",
                                                        SIGSTOP, true}),
                         [](const testing::TestParamInfo<UncleanEndCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
