// A fatal error while AGENT's lock is held breaks the lock for good. Alone in its test program,
// since the broken mark is never cleared.
#include <gtest/gtest.h>

#include "bridge/agent_control.h"
#include "common/fatal.h"

namespace {

TEST(BrokenAgentLock, FatalErrorWhileStartingMakesEveryLaterStartAndStopFatal) {
  auto no_parent = []() -> bridge::NativePath { common::fatal("current_exe parent"); };
  EXPECT_THROW(bridge::start_agent_with(no_parent), common::FatalError);
  EXPECT_TRUE(bridge::AGENT->broken());
  EXPECT_THROW(bridge::stop_agent(), common::FatalError);
  EXPECT_THROW(bridge::start_agent(), common::FatalError);
}

}  // namespace
