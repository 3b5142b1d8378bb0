// Agents that do not end in time: one that does not end when asked is ended by force once its
// stop limit has passed, one that is not ready within its ready limit is ended by force at once,
// and either way its settings are put back by a start that only puts back, made once: if that one
// does not end either, it is ended by force too. And a lock whose stop comes before "ready".
#include <gtest/gtest.h>

#include <future>
#include <memory>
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

constexpr const char* kEndedByForce =
    "sparvel: the agent did not end within 2000 ms of its stop; it was ended by force and its "
    "settings are put back";
constexpr const char* kNotReadyEndedByForce =
    "sparvel: the agent was not ready within 1000 ms; it was ended by force and its settings are "
    "put back";
constexpr const char* kPutBackEndedByForce =
    "sparvel: the agent started to put the settings back did not end within 3000 ms; it was ended "
    "by force";

struct StubbornCase {
  const char* name;
  const char* hang;  // the fake agent's hang file
  bool ready;        // whether the lock is answered "ok" before the stop
  bool put_back_hangs;
  const char* reported;  // how the end by force reads on standard error
};

void PrintTo(const StubbornCase& c, std::ostream* out) {
  *out << c.name;
}

class StubbornAgent : public bridge_test::PageTest,
                      public testing::WithParamInterface<StubbornCase> {};

TEST_P(StubbornAgent, IsEndedByForceAndItsSettingsArePutBackOnce) {
  const StubbornCase& c = GetParam();
  FakeAgentDir agent;
  agent.put(c.hang);
  if (c.put_back_hangs) agent.put("hang-put-back");
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    // The stop limit is short enough for a test, and still long for an agent that exits
    // 0.3 s after the end of its input.
    const bridge::AgentLimits limits{std::chrono::milliseconds(1000),
                                     std::chrono::milliseconds(2000),
                                     std::chrono::milliseconds(3000)};
    const bridge::StartOutcome outcome =
        bridge_test::lock_with([&] { return agent.agent_path(); }, limits);
    EXPECT_EQ(outcome.ready, c.ready) << outcome.cause;
    // A refused lock is ended by the bridge itself; an accepted one by the unlock.
    if (c.ready) bridge::stop_agent();
    bridge_test::worker_drained();
  }
  EXPECT_FALSE(agent_recorded());
  // One lock's start and one start that only put back; neither came again.
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_EQ(agent.put_backs(), 1u);
  EXPECT_FALSE(agent.has("exited"));
  const std::string written = read_text(log);
  EXPECT_NE(written.find(c.reported), std::string::npos) << written;
  EXPECT_EQ(written.find(kPutBackEndedByForce) != std::string::npos, c.put_back_hangs) << written;
  EXPECT_TRUE(page().events().empty()) << "an agent that was asked to stop ended as asked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubbornAgent,
    testing::Values(
        StubbornCase{"HangsAfterItsStop", "hang-after-stop", true, false, kEndedByForce},
        StubbornCase{"HangsBeforeReady", "hang-before-ready", false, false, kNotReadyEndedByForce},
        StubbornCase{"PutBackStartHangsToo", "hang-after-stop", true, true, kEndedByForce}),
    [](const testing::TestParamInfo<StubbornCase>& info) { return std::string(info.param.name); });

// "ready" read before the ready limit is acted on holds the lock, however close the two come:
// both are decided on the command worker, in the order they came. Holding the worker here keeps
// both waiting until the limit has long passed, with "ready" queued first.
TEST(ReadyAgainstItsLimit, ReadyQueuedFirstHoldsTheLockAndTheLimitChangesNothing) {
  FakeAgentDir agent;
  // A key after "ready": once the page has it, the reader has queued "ready" before it.
  agent.put("stdout.bin", "{\"down\":true,\"event\":\"key\",\"vk\":70}\n");
  static const bool started = (bridge::start_hook_key_forwarding(page().handle()), true);
  ASSERT_TRUE(started);
  page().clear();
  const auto limit = std::chrono::milliseconds(200);
  auto told = std::make_shared<std::promise<bridge::StartOutcome>>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const auto asked = std::chrono::steady_clock::now();
  bridge::start_agent_with([&] { return agent.agent_path(); },
                           [told](const bridge::StartOutcome& o) { told->set_value(o); },
                           {limit, bridge::kStopLimit, bridge::kPutBackLimit});
  bridge::run_in_order([released] { released.wait(); });
  ASSERT_TRUE(eventually([] { return page().keys().size() == 1; })) << "no key reached the page";
  ASSERT_TRUE(eventually([&] { return std::chrono::steady_clock::now() > asked + 2 * limit; }));
  release.set_value();
  bridge_test::worker_drained();

  std::future<bridge::StartOutcome> outcome = told->get_future();
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(outcome.get().ready);
  EXPECT_TRUE(agent_recorded()) << "the lock holds no agent";
  EXPECT_FALSE(agent.has("stdin.bin")) << "the agent was stopped";
  EXPECT_EQ(agent.put_backs(), 0u);
  bridge::stop_agent();
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), 0u);
}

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
