#include "common/thread_spawn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "common/fatal.h"
#include "test_env.h"

namespace {

// Far beyond any process's address space, so that no system can reserve it.
constexpr std::size_t kImpossibleStack = std::size_t{1} << 52;

TEST(SpawnDetached, RunsTheBodyOnAnotherThread) {
  std::promise<std::thread::id> ran;
  auto ran_on = ran.get_future();
  common::spawn_detached([&ran] { ran.set_value(std::this_thread::get_id()); });
  ASSERT_EQ(ran_on.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(ran_on.get(), std::this_thread::get_id());
}

TEST(SpawnDetached, FatalErrorEndsOnlyThatThread) {
  // The sentinel's destructor runs only if the error is caught and unwinds the body; an error
  // that escaped the thread would end the whole test program instead.
  struct Sentinel {
    std::promise<void>& unwound;
    ~Sentinel() { unwound.set_value(); }
  };
  std::promise<void> unwound;
  auto done = unwound.get_future();
  common::spawn_detached([&unwound] {
    Sentinel sentinel{unwound};
    common::fatal("detached body failed");
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The process carries on and can start threads again.
  EXPECT_TRUE(common::spawn_joinable([] {}).join());
}

TEST(SpawnJoinable, JoinTellsHowTheBodyEnded) {
  std::atomic<int> runs{0};
  common::JoinableThread normal = common::spawn_joinable([&] { ++runs; });
  EXPECT_TRUE(normal.join());
  EXPECT_TRUE(normal.join());  // a second join answers the same without waiting

  testing::internal::CaptureStderr();
  common::JoinableThread failed =
      common::spawn_joinable([] { common::fatal("hook thread failed"); });
  EXPECT_FALSE(failed.join());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "hook thread failed\n");
  EXPECT_EQ(runs.load(), 1);
}

TEST(SpawnJoinable, DestructorAndMoveJoin) {
  std::atomic<bool> finished{false};
  {
    common::JoinableThread first = common::spawn_joinable([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    common::JoinableThread moved(std::move(first));
  }
  EXPECT_TRUE(finished.load());
}

TEST(SpawnJoinable, LargeStackReservationIsUsable) {
  // Uses about 6 MiB of stack: more than a default thread stack on Windows, less than the
  // start-up reservation.
  std::atomic<unsigned> sum{0};
  const auto deep = [&sum](auto& self, int depth) -> void {
    volatile char frame[64 * 1024];
    frame[0] = static_cast<char>(depth);
    frame[sizeof(frame) - 1] = 1;
    if (depth > 0) self(self, depth - 1);
    sum +=
        static_cast<unsigned char>(frame[0]) + static_cast<unsigned char>(frame[sizeof(frame) - 1]);
  };
  common::JoinableThread thread =
      common::spawn_joinable([&] { deep(deep, 96); }, common::kStartupStackBytes);
  EXPECT_TRUE(thread.join());
  EXPECT_GT(sum.load(), 0u);
}

#ifdef _WIN32
constexpr bool kNamesCutAt15Bytes = false;
#else
constexpr bool kNamesCutAt15Bytes = true;
#endif

struct NameCase {
  const char* name;
  std::string given;
  std::string shown_on_linux;  // elsewhere the whole name is shown
};

void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.name;
}

class ThreadNames : public testing::TestWithParam<NameCase> {};

TEST_P(ThreadNames, TheThreadCarriesItsNameFromItsFirstStep) {
  if (!test_env::this_thread_name()) GTEST_SKIP() << "the system tells no thread names";
  const std::string expected = kNamesCutAt15Bytes ? GetParam().shown_on_linux : GetParam().given;
  std::optional<std::string> joinable_name;
  EXPECT_TRUE(common::spawn_joinable([&] { joinable_name = test_env::this_thread_name(); },
                                     common::kDefaultStackBytes, "failed to spawn thread",
                                     common::ThreadName{GetParam().given})
                  .join());
  EXPECT_EQ(joinable_name, expected);

  std::promise<std::optional<std::string>> detached_name;
  auto seen = detached_name.get_future();
  common::spawn_detached([&] { detached_name.set_value(test_env::this_thread_name()); },
                         common::kDefaultStackBytes, common::ThreadName{GetParam().given});
  ASSERT_EQ(seen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(seen.get(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spawn, ThreadNames,
    testing::Values(NameCase{"short", "hook-reader", "hook-reader"},
                    NameCase{"fifteen_bytes", "abcdefghijklmno", "abcdefghijklmno"},
                    NameCase{"longer", "create-app-manifest", "create-app-mani"},
                    NameCase{"two_byte_character_at_the_cut", "fourteen-bytes\xC3\xA9x",
                             "fourteen-bytes"},
                    NameCase{"three_byte_character_across_the_cut", "thirteen-byte\xE2\x82\xAC",
                             "thirteen-byte"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(ThreadNames, UnnamedThreadKeepsTheNameItStartsWith) {
  const std::optional<std::string> creator = test_env::this_thread_name();
  if (!creator) GTEST_SKIP() << "the system tells no thread names";
  std::optional<std::string> joinable_name;
  EXPECT_TRUE(common::spawn_joinable([&] { joinable_name = test_env::this_thread_name(); }).join());
  EXPECT_EQ(joinable_name, creator);

  std::promise<std::optional<std::string>> detached_name;
  auto seen = detached_name.get_future();
  common::spawn_detached([&] { detached_name.set_value(test_env::this_thread_name()); });
  ASSERT_EQ(seen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(seen.get(), creator);
}

TEST(SpawnFailure, IsFatalWithTheSystemError) {
  const std::string prefix = "failed to spawn thread: ";
  try {
    common::spawn_detached([] {}, kImpossibleStack);
    FAIL() << "a thread with an impossible stack was started";
  } catch (const common::FatalError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size()) << message;
  }
  try {
    common::spawn_joinable([] {}, kImpossibleStack);
    FAIL() << "a thread with an impossible stack was started";
  } catch (const common::FatalError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
  }
}

TEST(SpawnFailure, JoinableNamesItsOwnMessage) {
  try {
    common::spawn_joinable([] {}, kImpossibleStack, "failed to start the hook thread");
    FAIL() << "a thread with an impossible stack was started";
  } catch (const common::FatalError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("failed to start the hook thread: ", 0), 0u) << message;
  }
}

}  // namespace
