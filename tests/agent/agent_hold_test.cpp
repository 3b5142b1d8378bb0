// Two sparvel-hook processes on one stand-in desktop: the settings journal has one owner at a
// time, so whatever the order of their starts, stops and deaths, every setting comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desk_views.h"

namespace {

using namespace harness;
using nlohmann::json;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

json journalled(const json& state) {
  return {{"power", state["power"]}, {"beep", state["beep"]}, {"audio", state["audio"]}};
}

// Every setting the journal keeps as it was before, and no journal left for a later agent.
void expect_all_back(const SimDesk& desk, const json& before) {
  EXPECT_EQ(journalled(desk.show()), before);
  EXPECT_FALSE(fs::exists(fs::path(desk.dir()) / "settings-journal.json"));
}

std::mt19937& random_source() {
  static std::mt19937 source(std::random_device{}());
  return source;
}

std::chrono::microseconds up_to(std::chrono::microseconds most) {
  return std::chrono::microseconds(
      std::uniform_int_distribution<std::int64_t>(0, most.count())(random_source()));
}

// Checks the calls log: from the moment an agent has the hold until it gives it up, no other
// agent reads, writes, removes or sets aside the journal, nor has the hold. Agents are told apart
// by their main threads, which make every journal call.
void expect_one_owner_at_a_time(const SimDesk& desk) {
  std::optional<json> owner;
  for (const std::string& line : desk.lines_of({"calls"})) {
    const json call = json::parse(line);
    const std::string name = call["call"];
    if (name == "try_take_settings_journal_hold" && call["result"] == "taken") {
      EXPECT_EQ(owner, std::nullopt) << "taken while held: " << line;
      owner = call["thread"];
    } else if (name == "release_settings_journal_hold") {
      EXPECT_EQ(owner, call["thread"]) << line;
      owner.reset();
    } else if (name.find("settings_journal") != std::string::npos &&
               name != "try_take_settings_journal_hold") {
      EXPECT_EQ(owner, call["thread"]) << "without the hold: " << line;
    }
  }
  EXPECT_EQ(owner, std::nullopt);
}

void expect_ready_then_bye(Agent& agent) {
  const Lines lines = agent.read_to_end();
  EXPECT_EQ(lines, (Lines{kReady, kBye}));
  EXPECT_EQ(agent.wait_exit(), 0);
  EXPECT_EQ(agent.error_output(), "");
}

// Two agents started up to 10 ms apart, then both asked to stop, in one order or the other, at
// once (as the bridge asks an agent it has given up on) or once one of them blocks input.
struct PairCase {
  const char* name;
  bool later_stopped_first;
  bool stopped_while_starting;
};

void PrintTo(const PairCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr int kRuns = 20;

// Two agents on one desktop, the later one started up to 10 ms after the earlier one.
struct StartedTogether {
  explicit StartedTogether(const SimDesk& desk)
      : earlier(desk), later((std::this_thread::sleep_for(up_to(10ms)), desk)) {}
  Agent earlier;
  Agent later;
};

// Runs body kRuns times, until one fails, each time on a fresh desktop with what the journal
// keeps of it before anything ran.
template <class Body>
void on_fresh_desktops(const Body& body) {
  for (int run = 0; run < kRuns && !testing::Test::HasFailure(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    SimDesk desk;
    body(desk, journalled(desk.show()));
  }
}

class TwoAgents : public testing::TestWithParam<PairCase> {};

TEST_P(TwoAgents, StartedTogetherAndStoppedLeaveEverySettingAsBefore) {
  on_fresh_desktops([](const SimDesk& desk, const json& before) {
    StartedTogether agents(desk);
    if (!GetParam().stopped_while_starting) wait_until_blocking(desk);
    Agent& first = GetParam().later_stopped_first ? agents.later : agents.earlier;
    Agent& second = GetParam().later_stopped_first ? agents.earlier : agents.later;
    first.write(kStop);
    second.write(kStop);
    expect_ready_then_bye(first);
    expect_ready_then_bye(second);
    expect_all_back(desk, before);
    expect_one_owner_at_a_time(desk);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TwoAgents,
    testing::Values(PairCase{"earlier_stopped_first_once_blocking", false, false},
                    PairCase{"later_stopped_first_once_blocking", true, false},
                    PairCase{"earlier_stopped_first_while_starting", false, true},
                    PairCase{"later_stopped_first_while_starting", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both killed wherever they have got to (waiting for the hold, recovering, changing settings,
// blocking): the next agent puts back everything either of them changed.
TEST(TwoAgents, BothKilledAnywhereThenTheNextAgentPutsEverythingBack) {
  on_fresh_desktops([](const SimDesk& desk, const json& before) {
    {
      StartedTogether agents(desk);
      std::this_thread::sleep_for(up_to(40ms));
      agents.earlier.kill_now();
      agents.later.kill_now();
    }
    Agent next(desk);
    next.expect_ready();
    expect_clean_stop(next, kStop);
    expect_all_back(desk, before);
  });
}

// The agent that has the hold is killed while another waits for it: the hold goes with the
// killed process, and the waiting agent takes it, puts back what the killed one changed, locks.
TEST(TwoAgents, AHoldGoesWithAKilledAgentAndTheWaitingOneTakesItsJournalUp) {
  SimDesk desk;
  const json before = journalled(desk.show());
  Agent holder(desk);
  holder.expect_ready();
  Agent waiting(desk);
  waiting.write(kStop);
  holder.kill_now();
  expect_ready_then_bye(waiting);
  expect_all_back(desk, before);
}

// A second agent that cannot have the hold in time ends before it reads or changes anything and
// says why; the first agent's lock goes on, and its stop puts everything back.
TEST(TwoAgents, ASecondAgentGivesUpOnAHoldKeptTooLongWithNothingChanged) {
  SimDesk desk;
  const json before = journalled(desk.show());
  Agent holder(desk);
  holder.expect_ready();
  const json locked = guarded(desk.show());
  desk.tool({"clear-logs"});
  Agent second(desk);
  second.write(kStop);
  expect_refused(second, "sparvel-hook: another agent still holds the settings journal " +
                             desk.dir() +
                             "/settings-journal.json after 3 s; the lock is refused "
                             "before anything is changed");
  for (const std::string& call : desk.lines_of({"calls", "--names"}))
    EXPECT_EQ(call, "try_take_settings_journal_hold");
  EXPECT_EQ(guarded(desk.show()), locked);
  EXPECT_EQ(desk.tool({"key", "65", "down"}), "swallowed\n");
  expect_clean_stop(holder, kStop);
  expect_all_back(desk, before);
}

// A diagnostic agent changes nothing, so it neither waits for the hold nor takes it.
TEST(TwoAgents, ADiagnosticAgentDoesNotWaitForTheHold) {
  SimDesk desk;
  const json before = journalled(desk.show());
  Agent holder(desk);
  holder.expect_ready();
  Agent diagnostic(desk, "1");
  diagnostic.expect_ready();
  expect_clean_stop(diagnostic, kStop);
  expect_clean_stop(holder, kStop);
  expect_all_back(desk, before);
}

}  // namespace
