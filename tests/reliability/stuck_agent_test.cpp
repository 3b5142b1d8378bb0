// An agent that never exits after the stop. Until its stop limit has passed the thread that stops
// it waits, and nothing else breaks: its report lines still reach the page, the stand-in desktop
// shows the hooks it still holds, and a later stop or lock in that time waits in order for it to
// be gone rather than start a second agent over the first one's settings. Once the limit has
// passed it is ended by force, its hooks go with it, and its settings are put back.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bridge/agent_control.h"
#include "bridge/command_order.h"
#include "rel_support.h"

namespace {

using bridge::KeyPair;
using namespace std::chrono_literals;

pid_t recorded_agent() {
  auto agent = bridge::AGENT->lock();
  return agent->has_value() ? static_cast<pid_t>((*agent)->process.get()) : -1;
}

testing::AssertionResult page_got(rel::PageSink& page, KeyPair key) {
  if (rel::eventually([&] {
        auto keys = page.keys();
        return !keys.empty() && keys.back() == key;
      })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the page got " << testing::PrintToString(page.keys())
                                     << ", the last not " << testing::PrintToString(key);
}

// No limit runs out while a test looks at what happens during the stop's wait.
constexpr bridge::AgentLimits kNoLimits{rel::kPatience * 2, rel::kPatience * 2};

TEST(StuckAgent, StopWaitsWhileEverythingElseKeepsWorking) {
  rel::Desk desk;
  rel::PageSink& page = rel::page();
  rel::set_env("REL_FAKE_STUCK", "1");
  const std::string fake = rel::sibling_program("rel_fake_agent").string();
  bridge::start_agent_with([&] { return fake; }, {}, kNoLimits);
  ASSERT_TRUE(desk.wait_hooks());
  const pid_t stuck = recorded_agent();
  ASSERT_GT(stuck, 0);

  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    bridge::stop_agent();
    stopped = true;
  });
  ASSERT_TRUE(rel::eventually([] { return recorded_agent() == -1; }))
      << "the stop never took the record of agent " << recorded_agent();
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(stopped) << "the stop returned although the agent has not exited";

  // Its keys are still swallowed and still reach the page through the reader and the forwarder.
  for (std::uint32_t vk : {65u, 66u, 67u}) {
    EXPECT_EQ(rel::outcome(desk.key(vk)), simdesk::Outcome::swallowed);
    EXPECT_TRUE(page_got(page, {vk, true}));
  }
  EXPECT_TRUE(desk.hooks_listening());
  EXPECT_EQ(desk.delivered(), std::vector<std::string>{});

  // A second stop (the page's unlock after a session lock) waits in order behind the first; it is
  // queued from here, so that it is surely queued before the lock below.
  std::promise<void> second_stopped;
  std::future<void> second = second_stopped.get_future();
  bridge::run_in_order([&second_stopped] {
    bridge::stop_agent();
    second_stopped.set_value();
  });

  // A lock now waits for the stuck agent instead of starting another beside it.
  rel::unset_env("REL_FAKE_STUCK");
  std::atomic<bool> locked{false};
  std::thread locker([&] {
    bridge::start_agent_with([&] { return fake; }, {}, kNoLimits);
    locked = true;
  });
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(locked);
  bridge::offer_key({99, false});
  EXPECT_TRUE(page_got(page, {99, false}));

  EXPECT_EQ(second.wait_for(0s), std::future_status::timeout);

  // Only ending the stuck agent from outside frees them all.
  ASSERT_EQ(::kill(stuck, SIGKILL), 0);
  stopper.join();
  EXPECT_EQ(second.wait_for(rel::kPatience), std::future_status::ready) << "the second stop waits";
  locker.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(locked);
  EXPECT_NE(recorded_agent(), -1);
  EXPECT_NE(recorded_agent(), stuck);
  bridge::stop_agent();
  EXPECT_EQ(recorded_agent(), -1);
}

TEST(StuckAgent, IsEndedByForceOnceItsStopLimitHasPassedAndItsHooksGoWithIt) {
  rel::Desk desk;
  rel::set_env("REL_FAKE_STUCK", "1");
  const std::string fake = rel::sibling_program("rel_fake_agent").string();
  bridge::start_agent_with([&] { return fake; }, {}, {rel::kPatience * 2, 2s});
  ASSERT_TRUE(desk.wait_hooks());
  const pid_t stuck = recorded_agent();
  ASSERT_EQ(rel::outcome(desk.key(65)), simdesk::Outcome::swallowed);

  // The stop returns once it has been ended by force and a start that only puts back has ended.
  bridge::stop_agent();
  EXPECT_EQ(recorded_agent(), -1);
  EXPECT_EQ(::kill(stuck, 0), -1) << "agent " << stuck << " still exists";
  EXPECT_FALSE(desk.hooks_listening());
  const std::optional<simdesk::Reply> after = desk.key(66);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->outcome, simdesk::Outcome::passed);
  EXPECT_FALSE(after->hooked) << "a hook still saw the key";
  EXPECT_EQ(rel::holdings().children, 0u) << "an agent is left behind";
}

}  // namespace
