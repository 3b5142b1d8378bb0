// The main program killed with SIGKILL during a lock: its end of the agent's input closes, and the
// agent must restore every setting and exit with 0 on its own. This test process adopts orphans
// (a child subreaper), so it sees the agent's exit status after the main program is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <cstdio>
#include <string>

#include "rel_support.h"

extern char** environ;

namespace {

struct KillCase {
  const char* name;
  const char* wait_for;  // "ready": killed once the agent holds its hooks; "now": right away
  bool diag;
  int keys;  // keys pressed before the kill
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

class MainProgramKilled : public testing::TestWithParam<KillCase> {};

// Starts the lock holder with its standard output on a pipe and reads the agent's id from it.
pid_t start_holder(const std::string& wait_for, pid_t& agent) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string program = rel::sibling_program("rel_lock_holder").string();
  std::string mode = wait_for;
  char* argv[] = {program.data(), mode.data(), nullptr};
  pid_t holder = -1;
  EXPECT_EQ(::posix_spawn(&holder, program.c_str(), &actions, nullptr, argv, environ), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  FILE* out = ::fdopen(fds[0], "r");
  long pid = -1;
  EXPECT_EQ(std::fscanf(out, "%ld", &pid), 1);
  std::fclose(out);
  agent = static_cast<pid_t>(pid);
  return holder;
}

TEST_P(MainProgramKilled, AgentRestoresEverythingAndExitsWithZero) {
  const KillCase& c = GetParam();
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  rel::Desk desk;
  if (c.diag) rel::set_env("SPARVEL_DIAG", "1");

  pid_t agent = -1;
  pid_t holder = start_holder(c.wait_for, agent);
  ASSERT_GT(agent, 0) << "the lock holder started no agent";
  if (std::string(c.wait_for) == "ready") {
    EXPECT_EQ(desk.power_actions_zero(), !c.diag) << desk.describe();
    for (int i = 0; i < c.keys; ++i) {
      EXPECT_EQ(rel::outcome(desk.key(static_cast<std::uint32_t>(0x41 + i % 26))),
                c.diag ? simdesk::Outcome::passed : simdesk::Outcome::swallowed)
          << "key " << i;
    }
  }

  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  std::optional<int> holder_status = rel::wait_exit(holder);
  ASSERT_TRUE(holder_status);
  EXPECT_TRUE(WIFSIGNALED(*holder_status));

  std::optional<int> agent_status = rel::wait_exit(agent);
  ASSERT_TRUE(agent_status) << "the agent did not exit after the main program was killed";
  EXPECT_TRUE(WIFEXITED(*agent_status));
  EXPECT_EQ(WEXITSTATUS(*agent_status), 0);

  EXPECT_TRUE(desk.restored()) << desk.describe();
  EXPECT_FALSE(desk.hooks_listening());
  EXPECT_EQ(desk.key(0x42), (simdesk::Reply{.outcome = simdesk::Outcome::passed, .hooked = false}));
  rel::unset_env("SPARVEL_DIAG");
}

INSTANTIATE_TEST_SUITE_P(Kills, MainProgramKilled,
                         testing::Values(KillCase{"RightAfterTheStart", "now", false, 0},
                                         KillCase{"OnceReady", "ready", false, 0},
                                         KillCase{"AfterSwallowedKeys", "ready", false, 50},
                                         KillCase{"InDiagnosticMode", "ready", true, 50}),
                         [](const testing::TestParamInfo<KillCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
