// One agent's start as the locks waiting on it see it: every waiter is told once, with the first
// outcome, whether it came before or after the start settled.
#include "bridge/agent_life.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using bridge::AgentLife;
using bridge::StartOutcome;

struct Told {
  std::vector<std::string> answers;
  bridge::StartDone waiter(const std::string& name) {
    return [this, name](const StartOutcome& o) {
      answers.push_back(name + (o.ready ? " ready" : " " + o.cause));
    };
  }
};

TEST(AgentLife, WaitersBeforeAndAfterTheStartSettlesAreEachToldTheFirstOutcomeOnce) {
  AgentLife life;
  Told told;
  life.when_settled(told.waiter("first"));
  life.when_settled(told.waiter("second"));
  EXPECT_TRUE(told.answers.empty());
  EXPECT_FALSE(life.ready());

  EXPECT_TRUE(life.settle(StartOutcome{true, {}}));
  EXPECT_FALSE(life.settle(StartOutcome{false, "too late"}));
  life.when_settled(told.waiter("third"));
  EXPECT_EQ(told.answers, (std::vector<std::string>{"first ready", "second ready", "third ready"}));
  EXPECT_TRUE(life.ready());
}

TEST(AgentLife, AFailedStartIsNotReadyAndTellsItsCause) {
  AgentLife life;
  Told told;
  life.when_settled(told.waiter("lock"));
  EXPECT_TRUE(life.settle(StartOutcome{false, "the agent ended before it was ready"}));
  EXPECT_FALSE(life.settle(StartOutcome{true, {}}));
  EXPECT_FALSE(life.ready());
  EXPECT_EQ(told.answers, (std::vector<std::string>{"lock the agent ended before it was ready"}));
}

TEST(AgentLife, WaitForTheStartEndsWhenItSettlesOnAnotherThread) {
  AgentLife life;
  EXPECT_FALSE(life.wait_settled(std::chrono::milliseconds(1)));
  std::thread reader([&] { life.settle(StartOutcome{true, {}}); });
  EXPECT_TRUE(life.wait_settled(std::chrono::hours(1)));
  reader.join();
}

TEST(AgentLife, AStopOnceAskedStaysAsked) {
  AgentLife life;
  EXPECT_FALSE(life.stop_asked());
  life.ask_stop();
  life.ask_stop();
  EXPECT_TRUE(life.stop_asked());
}

}  // namespace
