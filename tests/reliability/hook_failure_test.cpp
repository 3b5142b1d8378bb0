// A lock through the bridge whose agent cannot install one of its hooks: the agent ends before
// "ready", so the lock is refused and the page stays idle, with every setting as before and input
// passing as without a lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "rel_support.h"
#include "simdesk/store.h"

namespace {

struct HookCase {
  const char* fault;
};

void PrintTo(const HookCase& c, std::ostream* out) {
  *out << c.fault;
}

class HookThatCannotBeInstalled : public testing::TestWithParam<HookCase> {};

TEST_P(HookThatCannotBeInstalled, RefusesTheLockWithNothingChanged) {
  rel::Desk desk;
  simdesk::DeskState state = desk.state();
  state.faults.insert(GetParam().fault);
  simdesk::save_state(desk.dir(), state);
  const bridge::StartOutcome outcome = rel::lock();
  EXPECT_FALSE(outcome.ready);
  EXPECT_EQ(outcome.cause, "the agent ended before it was ready");
  EXPECT_EQ(rel::outcome(desk.key(65)), simdesk::Outcome::passed);
  // The agent put everything back before its output ended.
  state = desk.state();
  state.faults.clear();
  simdesk::save_state(desk.dir(), state);
  EXPECT_TRUE(desk.restored()) << desk.describe();
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookThatCannotBeInstalled,
                         testing::Values(HookCase{"keyboard-hook"}, HookCase{"mouse-hook"}),
                         [](const testing::TestParamInfo<HookCase>& info) {
                           std::string name = info.param.fault;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
