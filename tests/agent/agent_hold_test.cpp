// Two sparvel-hook processes on one stand-in desktop: the settings journal has one owner at a
// time, so whatever the order of their starts, stops and deaths, every setting comes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_views.h"

extern char** environ;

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

// The lock file removed while a lock holds it: a second agent still cannot take the live lock's
// journal for a dead one's.
TEST(TwoAgents, ALockFileRemovedDuringALockLetsNoSecondAgentTakeTheHold) {
  SimDesk desk;
  const json before = journalled(desk.show());
  Agent holder(desk);
  holder.expect_ready();
  const json locked = guarded(desk.show());
  fs::remove(fs::path(desk.dir()) / "settings-journal.lock");
  Agent second(desk);
  second.write(kStop);
  // With the holder's record gone it cannot tell who holds it, but it is refused all the same.
  expect_refused(second, "after 3 s; the lock is refused before anything is changed");
  EXPECT_EQ(guarded(desk.show()), locked);
  EXPECT_EQ(desk.tool({"key", "65", "down"}), "swallowed\n");
  expect_clean_stop(holder, kStop);
  expect_all_back(desk, before);
}

// An agent started by a small parent process of its own, as sparvel starts one, with its standard
// input and output piped to this test. The parent only waits, until it is killed.
class ParentedAgent {
 public:
  explicit ParentedAgent(const SimDesk& desk) : error_path_(desk.dir() + "/parented-stderr") {
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (!std::string(*entry).starts_with("SPARVEL_")) env_text.push_back(*entry);
    env_text.push_back("SPARVEL_SIMDESK=" + desk.dir());
    std::vector<char*> env;
    for (std::string& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    std::string program = SPARVEL_HOOK_PATH;
    char* argv[] = {program.data(), nullptr};
    int in[2], out[2], ids[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC) | ::pipe2(out, O_CLOEXEC) | ::pipe2(ids, O_CLOEXEC), 0);
    const int error = ::open(error_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    parent_ = ::fork();
    if (parent_ == 0) {
      const pid_t agent = ::fork();
      if (agent == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(error, 2);
        ::execve(argv[0], argv, env.data());
        ::_exit(127);
      }
      [[maybe_unused]] const ssize_t sent = ::write(ids[1], &agent, sizeof agent);
      for (;;) ::pause();
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(ids[1]);
    ::close(error);
    input_ = in[1];
    output_ = out[0];
    EXPECT_EQ(::read(ids[0], &agent_, sizeof agent_), static_cast<ssize_t>(sizeof agent_));
    ::close(ids[0]);
  }
  ~ParentedAgent() {
    if (agent_ > 0 && !gone(agent_)) ::kill(agent_, SIGKILL);
    kill_parent();
    ::close(input_);
    ::close(output_);
  }
  ParentedAgent(const ParentedAgent&) = delete;
  ParentedAgent& operator=(const ParentedAgent&) = delete;

  pid_t agent() const { return agent_; }

  void kill_parent() {
    if (parent_ <= 0) return;
    ::kill(parent_, SIGKILL);
    while (::waitpid(parent_, nullptr, 0) < 0 && errno == EINTR) {
    }
    parent_ = -1;
  }

  void write(const std::string& text) {
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line of its output; nothing at its end or after the harness's patience.
  std::optional<std::string> read_line() {
    std::string line;
    for (char c = 0; c != '\n';) {
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(kPatience.count() * 1000)) <= 0) return std::nullopt;
      if (::read(output_, &c, 1) != 1) return std::nullopt;
      if (c != '\n') line += c;
    }
    return line;
  }

  // No such process any more, or one that has ended and waits for its parent to collect it.
  static bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end == std::string::npos || text.substr(end + 2, 1) == "Z";
  }

 private:
  std::string error_path_;
  pid_t parent_ = -1;
  pid_t agent_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// An agent held still during its lock (SIGSTOP), so that it never ends by itself, and then its
// parent killed or not: an orphan is ended by the next start, which puts back and locks; an agent
// whose parent is still there is another window's, and is left alone.
struct StillCase {
  const char* name;
  bool parent_killed;
};

void PrintTo(const StillCase& c, std::ostream* out) {
  *out << c.name;
}

class StoppedHolder : public testing::TestWithParam<StillCase> {};

TEST_P(StoppedHolder, IsEndedByTheNextStartOnlyWhenItsParentIsGone) {
  SimDesk desk;
  const json before = journalled(desk.show());
  ParentedAgent still(desk);
  ASSERT_EQ(still.read_line(), kReady);
  const json locked = guarded(desk.show());
  ASSERT_EQ(::kill(still.agent(), SIGSTOP), 0);
  if (GetParam().parent_killed) still.kill_parent();

  Agent next(desk);
  if (GetParam().parent_killed) {
    next.expect_ready();
    EXPECT_TRUE(ParentedAgent::gone(still.agent()));
    next.write(kStop);
    EXPECT_EQ(next.read_to_end(), Lines{kBye});
    EXPECT_EQ(next.wait_exit(), 0);
    EXPECT_EQ(next.error_output(),
              "sparvel-hook: agent " + std::to_string(still.agent()) +
                  " holds the settings journal " + desk.dir() +
                  "/settings-journal.json and the program that started it is gone; it was ended "
                  "so that its journal can be put back\n");
    expect_all_back(desk, before);
    return;
  }
  next.write(kStop);
  expect_refused(next, "sparvel-hook: another agent still holds the settings journal");
  EXPECT_FALSE(ParentedAgent::gone(still.agent()));
  EXPECT_EQ(guarded(desk.show()), locked);
  ASSERT_EQ(::kill(still.agent(), SIGCONT), 0);
  still.write(kStop);
  EXPECT_EQ(still.read_line(), kBye);
  expect_all_back(desk, before);
}

INSTANTIATE_TEST_SUITE_P(Parents, StoppedHolder,
                         testing::Values(StillCase{"parent_killed", true},
                                         StillCase{"parent_alive", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
