#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "toolkit/command.h"

namespace toolkit {
namespace {

struct Recorded {
  std::vector<Answer> answers;
  CommandRequest request{"lock", Payload{},
                         AppHandle([](const std::string&, const std::string&) {}), Window(),
                         [this](Answer answer) { answers.push_back(std::move(answer)); }};
};

TEST(ToolkitLaterAnswer, OnlyTheFirstAnswerCountsFromAnyThread) {
  Recorded recorded;
  LaterAnswer answer = recorded.request.answer_later();
  EXPECT_TRUE(recorded.request.answered());
  recorded.request.resolve("too early");  // the request no longer holds the channel
  std::thread first([answer] { answer.resolve("ok"); });
  first.join();
  std::thread second([answer] { answer.reject("late"); });
  second.join();
  ASSERT_EQ(recorded.answers.size(), 1u);
  EXPECT_TRUE(recorded.answers[0].ok);
  EXPECT_EQ(recorded.answers[0].value, "ok");
}

TEST(ToolkitLaterAnswer, ALastCopyDroppedUnansweredRejects) {
  Recorded recorded;
  {
    LaterAnswer answer = recorded.request.answer_later();
    LaterAnswer copy = answer;
  }
  ASSERT_EQ(recorded.answers.size(), 1u);
  EXPECT_FALSE(recorded.answers[0].ok);
  EXPECT_EQ(recorded.answers[0].value, "Command lock did not answer");
}

TEST(ToolkitLaterAnswer, AfterAnAnswerItGoesNowhere) {
  Recorded recorded;
  recorded.request.resolve(nullptr);
  recorded.request.answer_later().reject("second");
  LaterAnswer twice = recorded.request.answer_later();
  twice.resolve(1);
  ASSERT_EQ(recorded.answers.size(), 1u);
  EXPECT_TRUE(recorded.answers[0].ok);
  EXPECT_EQ(recorded.answers[0].value, nullptr);
}

}  // namespace
}  // namespace toolkit
