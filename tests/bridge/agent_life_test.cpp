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

TEST(AgentLife, WaitForTheOutputsEndEndsWhenTheReaderEndsItOnAnotherThread) {
  AgentLife life;
  EXPECT_EQ(life.wait_output_end(std::chrono::milliseconds(1)), std::nullopt);
  EXPECT_FALSE(life.said_bye());
  std::thread reader([&] {
    life.note_bye();
    life.end_output(common::LineStatus::end);
  });
  EXPECT_EQ(life.wait_output_end(std::chrono::hours(1)), common::LineStatus::end);
  reader.join();
  EXPECT_TRUE(life.said_bye());
}

TEST(AgentLife, ReadyAfterAStopWasAskedSettlesAsRefused) {
  AgentLife life;
  Told told;
  life.when_settled(told.waiter("lock"));
  life.ask_stop();
  EXPECT_TRUE(life.settle(StartOutcome{true, {}}));
  EXPECT_FALSE(life.ready());
  EXPECT_EQ(told.answers,
            (std::vector<std::string>{std::string("lock ") + bridge::kStoppedBeforeReady}));
}

TEST(AgentLife, AStopOnceAskedStaysAsked) {
  AgentLife life;
  EXPECT_FALSE(life.stop_asked());
  life.ask_stop();
  life.ask_stop();
  EXPECT_TRUE(life.stop_asked());
}

}  // namespace
