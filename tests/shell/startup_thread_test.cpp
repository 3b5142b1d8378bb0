#include "shell/startup_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/fatal.h"

namespace {

struct SeenThere {
  bool other_thread = false;
  std::string name;
  std::size_t stack_bytes = 0;
};

TEST(StartupThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
  const std::thread::id caller = std::this_thread::get_id();
  SeenThere seen;
  const toolkit::Config config = shell::build_on_startup_thread([&] {
    seen.other_thread = std::this_thread::get_id() != caller;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen.name = name;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &seen.stack_bytes);
      pthread_attr_destroy(&attributes);
    }
    toolkit::Config built;
    built.product_name = "built on the start-up thread";
    return built;
  });
  EXPECT_EQ(config.product_name, "built on the start-up thread");
  EXPECT_TRUE(seen.other_thread);
  EXPECT_EQ(seen.name, "create-app-mani");  // Linux shows 15 bytes of "create-app-manifest"
  EXPECT_GE(seen.stack_bytes, std::size_t{8} * 1024 * 1024);
}

TEST(StartupThreadDeathTest, FailedBuildEndsTheProcessAtOnceWithCode101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Had the process ended through the exit handlers, this one would give code 7.
        std::atexit([] { std::_Exit(7); });
        shell::build_on_startup_thread(
            []() -> toolkit::Config { common::fatal("a manifest literal did not parse"); });
      },
      testing::ExitedWithCode(common::kFatalExitCode),
      "a manifest literal did not parse\nfailed to create the generated application manifest\n");
}

}  // namespace
