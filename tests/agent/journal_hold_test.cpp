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

// The holder's record as another window's agent leaves it: holder 7 started at 70 by its parent
// 3 started at 30, both running.
constexpr os::ProcessMark kHolder{7, 70};
constexpr os::ProcessMark kParent{3, 30};

fake_os::Desk held_by_a_window() {
  fake_os::Desk desk;
  desk.hold_busy_tries = 1'000'000;
  desk.holder_record = agent::holder_record_text({kHolder, kParent});
  desk.processes = {{kHolder.pid, {kHolder.started, kParent.pid}},
                    {kParent.pid, {kParent.started, 1}}};
  return desk;
}

TEST(JournalHold, GivesUpWhenAnotherAgentKeepsItBeyondTheWait) {
  fake_os::reset(held_by_a_window());
  EXPECT_EQ(fatal_message_of(1000ms),
            "sparvel-hook: another agent still holds the settings journal "
            "/fake/settings-journal.json after 1 s; the lock is refused before anything is "
            "changed");
  EXPECT_GT(tries(), 1);
  EXPECT_FALSE(fake_os::snapshot().hold_taken);
}

TEST(JournalHold, RecordsItsHolderAndTheHoldersParent) {
  fake_os::Desk desk;
  desk.self = {100, 1000};
  desk.parent = os::ProcessMark{50, 500};
  fake_os::reset(desk);
  agent::JournalHold hold(agent::kHoldWait);
  const std::optional<agent::HolderRecord> record =
      agent::parse_holder_record(fake_os::snapshot().hold_record);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->holder, (os::ProcessMark{100, 1000}));
  EXPECT_EQ(record->parent, (os::ProcessMark{50, 500}));
}

// What became of the holder of a window's record and of its parent, whether the start then ends the
// holder, and what the start's refusal says when it does not get the hold.
struct HolderCase {
  const char* name;
  void (*since)(fake_os::Desk& desk);
  bool ended;
  const char* refusal;  // empty: the hold is taken
};

void PrintTo(const HolderCase& c, std::ostream* out) {
  *out << c.name;
}

class HeldJournal : public testing::TestWithParam<HolderCase> {};

TEST_P(HeldJournal, AnOrphanIsEndedAndAnyOtherHolderIsLeftAlone) {
  fake_os::Desk desk = held_by_a_window();
  GetParam().since(desk);
  fake_os::reset(desk);
  const std::string refusal = fatal_message_of(300ms);
  const fake_os::Desk after = fake_os::snapshot();
  EXPECT_EQ(after.ended, GetParam().ended ? std::vector<os::ProcessMark>{kHolder}
                                          : std::vector<os::ProcessMark>{});
  if (*GetParam().refusal == '\0') {
    EXPECT_EQ(refusal, "(taken)");
  } else {
    EXPECT_NE(refusal.find(GetParam().refusal), std::string::npos) << refusal;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldJournal,
    testing::Values(
        HolderCase{"parent_running", [](fake_os::Desk&) {}, false, "another agent still holds"},
        HolderCase{"parent_gone", [](fake_os::Desk& d) { d.processes.erase(kParent.pid); }, true,
                   ""},
        // The parent's id taken by a later process: the parent that started the holder is gone.
        HolderCase{"parent_id_taken_by_another_process",
                   [](fake_os::Desk& d) {
                     d.processes[kParent.pid] = {31, 1};
                   },
                   true, ""},
        // The holder handed to another parent, as when its own ended.
        HolderCase{"holder_reparented",
                   [](fake_os::Desk& d) { d.processes[kHolder.pid].parent = 1; }, true, ""},
        // The holder's id taken by a later process while some other program keeps the hold: that
        // process is not the holder, and is never ended.
        HolderCase{"holder_id_taken_by_another_process",
                   [](fake_os::Desk& d) {
                     d.processes[kHolder.pid] = {71, 1};
                     d.processes.erase(kParent.pid);
                   },
                   false, "is kept by another program, not by an agent"},
        HolderCase{"no_record", [](fake_os::Desk& d) { d.holder_record.reset(); }, false,
                   "is kept by another program, not by an agent"},
        HolderCase{"a_record_that_is_no_record",
                   [](fake_os::Desk& d) { d.holder_record = R"({"holder":{"pid":-7}})"; }, false,
                   "is kept by another program, not by an agent"}),
    [](const testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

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
