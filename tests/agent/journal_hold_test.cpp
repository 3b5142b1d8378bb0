// The settings journal's hold as a start takes it: waiting while another agent has it, giving up
// after its wait, and ending at once when it cannot be had at all.
#include "agent/journal_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/fatal.h"
#include "fake_os.h"

namespace {

using namespace std::chrono_literals;

long tries() {
  const std::vector<std::string> calls = fake_os::snapshot().calls;
  return std::count(calls.begin(), calls.end(), "try_take_settings_journal_hold");
}

std::string fatal_message_of(std::chrono::milliseconds wait) {
  try {
    agent::JournalHold hold(wait);
  } catch (const common::FatalError& error) {
    return error.what();
  }
  return "(taken)";
}

TEST(JournalHold, IsTakenOnceAnotherAgentGivesItUpAndReleasedAtTheEnd) {
  fake_os::Desk desk;
  desk.hold_busy_tries = 3;
  fake_os::reset(desk);
  {
    agent::JournalHold hold(agent::kHoldWait);
    EXPECT_TRUE(fake_os::snapshot().hold_taken);
    EXPECT_EQ(tries(), 4);
  }
  EXPECT_FALSE(fake_os::snapshot().hold_taken);
  EXPECT_EQ(fake_os::snapshot().calls.back(), "release_settings_journal_hold");
}

TEST(JournalHold, GivesUpWhenAnotherAgentKeepsItBeyondTheWait) {
  fake_os::Desk desk;
  desk.hold_busy_tries = 1'000'000;
  fake_os::reset(desk);
  EXPECT_EQ(fatal_message_of(1000ms),
            "sparvel-hook: another agent still holds the settings journal "
            "/fake/settings-journal.json after 1 s; the lock is refused before anything is "
            "changed");
  EXPECT_GT(tries(), 1);
  EXPECT_FALSE(fake_os::snapshot().hold_taken);
}

TEST(JournalHold, OneThatCannotBeHadAtAllEndsTheStartAtOnce) {
  fake_os::Desk desk;
  desk.hold_fails = true;
  fake_os::reset(desk);
  EXPECT_EQ(fatal_message_of(agent::kHoldWait),
            "sparvel-hook: the settings journal's hold cannot be taken (cannot open "
            "/fake/settings-journal.lock); the lock is refused before anything is changed");
  EXPECT_EQ(tries(), 1);
}

}  // namespace
