// Agents that do not end when asked: each is ended by force once its stop limit has passed, and
// started once more with its stop line already written, so that it puts its settings back at once
// and ends; that second start is made once only. And a lock whose stop comes before "ready".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_agent_dir.h"
#include "support/lock_outcome.h"
#include "support/page_fixture.h"
#include "support/stderr_capture.h"

namespace {

using bridge_test::agent_recorded;
using bridge_test::eventually;
using bridge_test::FakeAgentDir;
using bridge_test::kStopLineBytes;
using bridge_test::page;
using bridge_test::read_text;
namespace fs = std::filesystem;

constexpr const char* kEndedByForce = "sparvel: the agent did not end within 2000 ms of its stop";
constexpr const char* kPutBackEndedByForce =
    "sparvel: the agent started to put the settings back did not end within 2000 ms either";

struct StubbornCase {
  const char* name;
  const char* hang;       // the fake agent's hang file
  const char* hang_text;  // "once": only the first start hangs
  bool ready;             // whether the lock is answered "ok" before the stop
  bool put_back_hangs;
};

void PrintTo(const StubbornCase& c, std::ostream* out) {
  *out << c.name;
}

class StubbornAgent : public bridge_test::PageTest,
                      public testing::WithParamInterface<StubbornCase> {};

TEST_P(StubbornAgent, IsEndedByForceThenStartedOnceMoreToPutBackItsSettings) {
  const StubbornCase& c = GetParam();
  FakeAgentDir agent;
  agent.put(c.hang, c.hang_text);
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    // The stop limit is short enough for a test, and still long for an agent that exits
    // 0.3 s after the end of its input.
    const bridge::AgentLimits limits{std::chrono::milliseconds(1000),
                                     std::chrono::milliseconds(2000)};
    const bridge::StartOutcome outcome =
        bridge_test::lock_with([&] { return agent.agent_path(); }, limits);
    EXPECT_EQ(outcome.ready, c.ready) << outcome.cause;
    // A refused lock is stopped by the bridge itself; an accepted one by the unlock.
    if (c.ready) bridge::stop_agent();
    EXPECT_TRUE(eventually([&] { return agent.starts().size() == 2; }))
        << testing::PrintToString(agent.starts());
    EXPECT_TRUE(bridge::EXITING_AGENTS->wait_until_none_for(bridge_test::kPatience))
        << "a stop is still waiting for its agent";
  }
  EXPECT_FALSE(agent_recorded());
  // The second start had its stop line waiting, and no third came.
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_EQ(agent.starts().size(), 2u);
  EXPECT_EQ(agent.has("exited"), !c.put_back_hangs);
  const std::string written = read_text(log);
  EXPECT_NE(written.find(kEndedByForce), std::string::npos) << written;
  EXPECT_EQ(written.find(kPutBackEndedByForce) != std::string::npos, c.put_back_hangs) << written;
  EXPECT_TRUE(page().events().empty()) << "an agent that was asked to stop ended as asked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubbornAgent,
    testing::Values(StubbornCase{"HangsAfterItsStop", "hang-after-stop", "once", true, false},
                    StubbornCase{"HangsBeforeReady", "hang-before-ready", "once", false, false},
                    StubbornCase{"PutBackStartHangsToo", "hang-after-stop", "", true, true}),
    [](const testing::TestParamInfo<StubbornCase>& info) { return std::string(info.param.name); });

using LockEndedEarly = bridge_test::PageTest;

TEST_F(LockEndedEarly, SessionLockBeforeReadyRefusesTheLockAndStopsTheAgent) {
  FakeAgentDir agent;
  agent.put("before-ready.bin", "{\"event\":\"session-lock\"}\n");
  agent.put("ready-delay-ms", "1000");
  const bridge::StartOutcome outcome = bridge_test::lock_with([&] { return agent.agent_path(); });
  EXPECT_FALSE(outcome.ready);
  EXPECT_EQ(outcome.cause, bridge::kStoppedBeforeReady);
  EXPECT_TRUE(eventually([&] { return agent.has("exited") && !agent_recorded(); }))
      << "exited: " << agent.has("exited") << ", still recorded: " << agent_recorded();
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), 1u);
}

}  // namespace
