#include "common/fatal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/guarded.h"

namespace {

TEST(Fatal, ThrowsFatalErrorWithTheMessage) {
  try {
    common::fatal("failed to spawn thread: no memory");
    FAIL() << "fatal returned";
  } catch (const common::FatalError& error) {
    EXPECT_STREQ(error.what(), "failed to spawn thread: no memory");
  }
}

TEST(Fatal, ThreadBodyEndsWithTheMessageOnStandardError) {
  bool after_fatal = false;
  testing::internal::CaptureStderr();
  const bool normal = common::run_thread_body([&] {
    common::fatal("reader broke");
    after_fatal = true;
  });
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(normal);
  EXPECT_FALSE(after_fatal);
  EXPECT_EQ(written, "reader broke\n");
}

TEST(Fatal, ThreadBodyThatReturnsWritesNothing) {
  int runs = 0;
  testing::internal::CaptureStderr();
  const bool normal = common::run_thread_body([&] { ++runs; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(normal);
  EXPECT_EQ(runs, 1);
}

TEST(Fatal, MainTurnsAFatalErrorIntoExitCode101) {
  testing::internal::CaptureStderr();
  const int code = common::run_main([]() -> int { common::fatal("start-up failed"); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "start-up failed\n");
  EXPECT_EQ(code, 101);
  EXPECT_EQ(common::run_main([] { return 0; }), 0);
  EXPECT_EQ(common::run_main([] { return 7; }), 7);
}

TEST(Guarded, LockGivesTheValueAndReleasesNormally) {
  common::Guarded<std::vector<int>> guarded("list", {1});
  guarded.lock()->push_back(2);
  {
    auto lock = guarded.lock();
    EXPECT_EQ(*lock, (std::vector<int>{1, 2}));
  }
  EXPECT_FALSE(guarded.broken());
}

TEST(Guarded, FatalErrorWhileHeldBreaksTheLock) {
  common::Guarded<int> guarded("AGENT", 0);
  EXPECT_THROW(
      {
        auto lock = guarded.lock();
        *lock = 1;
        common::fatal("spawn failed");
      },
      common::FatalError);
  EXPECT_TRUE(guarded.broken());
  // Every later taking of the lock is fatal, on this thread and on others.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      auto lock = guarded.lock();
      FAIL() << "a broken lock was taken";
    } catch (const common::FatalError& error) {
      EXPECT_NE(std::string(error.what()).find("AGENT"), std::string::npos) << error.what();
    }
  }
  testing::internal::CaptureStderr();
  const bool normal = common::run_thread_body([&] { *guarded.lock() = 2; });
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(normal);
  EXPECT_NE(written.find("AGENT"), std::string::npos);
}

TEST(Guarded, FatalErrorAfterReleaseLeavesTheLockWhole) {
  common::Guarded<int> guarded("state", 0);
  EXPECT_THROW(
      {
        { *guarded.lock() = 1; }
        common::fatal("later");
      },
      common::FatalError);
  EXPECT_FALSE(guarded.broken());
  EXPECT_EQ(*guarded.lock(), 1);
}

TEST(Guarded, LockTakenWhileAnotherErrorUnwindsIsNotBroken) {
  common::Guarded<int> guarded("state", 0);
  // A lock taken and released inside a destructor that runs during unwinding is not left by
  // that error, so it keeps no mark.
  struct TakesLockOnUnwind {
    common::Guarded<int>& guarded;
    ~TakesLockOnUnwind() { *guarded.lock() = 5; }
  };
  EXPECT_THROW(
      {
        TakesLockOnUnwind taker{guarded};
        common::fatal("unwinding");
      },
      common::FatalError);
  EXPECT_FALSE(guarded.broken());
  EXPECT_EQ(*guarded.lock(), 5);
}

}  // namespace
