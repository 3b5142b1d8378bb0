// Faults of the agent itself: killed during a lock (the page is told by itself, and every setting
// goes back at once, with no lock asked), and its output closed or broken (it must go on blocking
// until its input ends).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "bridge/agent_control.h"
#include "rel_support.h"
#include "simdesk/store.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

pid_t recorded_agent() {
  auto agent = bridge::AGENT->lock();
  return agent->has_value() ? static_cast<pid_t>((*agent)->process.get()) : -1;
}

bool key_lines_delivered(const rel::Desk& desk) {
  for (const std::string& line : desk.delivered()) {
    if (line.rfind("key ", 0) == 0) return true;
  }
  return false;
}

TEST(AgentKilled, PageIsToldOnceAndEverySettingGoesBackAtOnce) {
  rel::Desk desk;
  rel::PageSink& page = rel::page();
  const simdesk::DeskState clean = desk.state();
  ASSERT_TRUE(rel::lock().ready);
  const pid_t first = recorded_agent();
  ASSERT_GT(first, 0);
  ASSERT_EQ(rel::outcome(desk.key(65)), simdesk::Outcome::swallowed);

  ASSERT_EQ(::kill(first, SIGKILL), 0);
  // The bridge notices by itself: the page hears "auto-unlock" once and the record is gone.
  EXPECT_TRUE(rel::eventually([&] {
    return page.count(bridge::kAutoUnlockEvent) == 1 && recorded_agent() == -1;
  })) << page.count(bridge::kAutoUnlockEvent)
      << " auto-unlocks, recorded agent " << recorded_agent();
  ASSERT_TRUE(rel::eventually([&] { return !desk.hooks_listening(); }))
      << "the killed agent's hooks still answer";
  EXPECT_EQ(rel::outcome(desk.key(66)), simdesk::Outcome::passed);
  // The bridge put back what the killed agent's journal held, with no lock asked.
  EXPECT_TRUE(rel::eventually([&] {
    const simdesk::DeskState now = desk.state();
    return !std::filesystem::exists(desk.dir() / "settings-journal.json") &&
           now.schemes == clean.schemes && now.beep == clean.beep &&
           now.endpoints == clean.endpoints;
  })) << desk.describe();

  // The page answers "auto-unlock" with an unlock, which finds nothing to wait for.
  auto unlock = std::async(std::launch::async, [] { bridge::stop_agent(); });
  EXPECT_EQ(unlock.wait_for(rel::kPatience), std::future_status::ready) << "the unlock waits";

  ASSERT_TRUE(rel::lock().ready);
  const pid_t second = recorded_agent();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(rel::outcome(desk.key(67)), simdesk::Outcome::swallowed);
  bridge::stop_agent();
  EXPECT_FALSE(desk.hooks_listening());
  EXPECT_EQ(page.count(bridge::kAutoUnlockEvent), 1u);
  // The whole desktop is as it was before the first lock, but for ShowCursor's counter, which
  // the stand-in keeps past the killed agent (Windows drops it with the agent's thread).
  EXPECT_FALSE(std::filesystem::exists(desk.dir() / "settings-journal.json"));
  simdesk::DeskState state = desk.state();
  EXPECT_EQ(state.cursor_display_count, -1);
  state.cursor_display_count = 0;
  simdesk::save_state(desk.dir(), state);
  EXPECT_TRUE(desk.restored()) << desk.describe();
}

// How the agent's standard output goes bad.
enum class OutputFault { reader_closed_at_start, reader_closed_when_ready, closed_at_start };

struct OutputCase {
  const char* name;
  OutputFault fault;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.name;
}

class AgentOutputFault : public testing::TestWithParam<OutputCase> {};

TEST_P(AgentOutputFault, KeepsBlockingUntilItsInputEndsThenRestores) {
  const OutputCase& c = GetParam();
  rel::Desk desk;
  int input[2], output[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  if (c.fault == OutputFault::closed_at_start) {
    ::posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  }
  std::string program = rel::sibling_program("sparvel-hook").string();
  char* argv[] = {program.data(), nullptr};
  pid_t agent = -1;
  ASSERT_EQ(::posix_spawn(&agent, program.c_str(), &actions, nullptr, argv, environ), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (c.fault != OutputFault::reader_closed_when_ready) ::close(output[0]);

  ASSERT_TRUE(desk.wait_hooks());
  if (c.fault == OutputFault::reader_closed_when_ready) ::close(output[0]);
  // More keys than the agent's 256-pair queue holds: its reporter must keep draining it.
  for (std::uint32_t i = 0; i < 600; ++i) {
    const std::uint32_t vk = 1 + (i / 2) % 254;
    ASSERT_EQ(rel::outcome(desk.key(vk, i % 2 == 0)), simdesk::Outcome::swallowed) << "event " << i;
  }
  EXPECT_FALSE(key_lines_delivered(desk));
  EXPECT_TRUE(desk.power_actions_zero()) << desk.describe();
  EXPECT_EQ(::waitpid(agent, nullptr, WNOHANG), 0) << "the agent ended while its input was open";

  ::close(input[1]);
  std::optional<int> status = rel::wait_exit(agent);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(desk.restored()) << desk.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AgentOutputFault,
    testing::Values(OutputCase{"ReaderGoneBeforeReady", OutputFault::reader_closed_at_start},
                    OutputCase{"ReaderGoneDuringTheLock", OutputFault::reader_closed_when_ready},
                    OutputCase{"NoStandardOutputAtAll", OutputFault::closed_at_start}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
