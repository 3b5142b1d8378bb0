// Two windows of sparvel, each a process with its own bridge, locking on one stand-in desktop at
// once or a second apart: one agent has the settings journal at a time, so whichever is unlocked
// first, and after a power cut, every setting comes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "rel_support.h"
#include "simdesk/logs.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// rel_lock_window with its standard input and output on pipes of this test, in a process group of
// its own, which the agent it starts shares.
class Window {
 public:
  Window() {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    std::string program = rel::sibling_program("rel_lock_window").string();
    char* argv[] = {program.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ), 0);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() {
    close_input();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !wait_exit(10s)) {
      ::kill(pid_, SIGKILL);
      wait_exit(rel::kPatience);
    }
  }

  // Answers whether the window has exited (and been reaped) within the limit.
  bool wait_exit(std::chrono::milliseconds limit) {
    if (!exited_) exited_ = rel::wait_exit(pid_, limit).has_value();
    return exited_;
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // Reads what the window has written by now, waiting up to wait for something to come.
  void pump(std::chrono::milliseconds wait) {
    pollfd ready{output_, POLLIN, 0};
    if (output_ < 0 || ::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[256];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(output_);
      output_ = -1;
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }
  bool said(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }
  bool wait_for(const std::string& line) {
    return rel::eventually([&] {
      pump(10ms);
      return said(line);
    });
  }
  pid_t agent() {
    wait_for_agent_line();
    for (const std::string& line : lines_)
      if (line.rfind("agent ", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(6)));
    return -1;
  }
  pid_t pid() const { return pid_; }
  std::string told() const {
    std::string all;
    for (const std::string& line : lines_) all += "[" + line + "]";
    return all;
  }

 private:
  void wait_for_agent_line() {
    rel::eventually([&] {
      pump(10ms);
      return std::any_of(lines_.begin(), lines_.end(),
                         [](const std::string& line) { return line.rfind("agent ", 0) == 0; });
    });
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

// A process that is gone: reaped here when it came to this test, else no longer there at all.
bool gone(pid_t pid) {
  return rel::eventually(
      [pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid || ::kill(pid, 0) != 0; });
}

// Of two windows, the one whose lock is answered "ready" first; the other one's agent waits for
// the journal meanwhile.
Window* first_ready(Window& a, Window& b) {
  Window* found = nullptr;
  rel::eventually([&] {
    a.pump(5ms);
    b.pump(5ms);
    found = a.said("ready") ? &a : b.said("ready") ? &b : nullptr;
    return found != nullptr;
  });
  return found;
}

// Tries of an agent for the journal's hold while another agent had it.
std::size_t tries_while_held(const rel::Desk& desk) {
  std::size_t tries = 0;
  for (const json& call : simdesk::read_calls(desk.dir()))
    if (call["call"] == "try_take_settings_journal_hold" && call["result"] == "held_elsewhere")
      ++tries;
  return tries;
}

// What the settings journal keeps: the power schemes, the beep, the audio endpoints.
json journalled(const rel::Desk& desk) {
  const json state = desk.state();
  return {{"power", state["power"]}, {"beep", state["beep"]}, {"audio", state["audio"]}};
}

enum class Ending { holder_unlocked_first, waiting_unlocked_first, power_cut };

struct WindowsCase {
  const char* name;
  std::chrono::milliseconds apart;
  Ending ending;
};

void PrintTo(const WindowsCase& c, std::ostream* out) {
  *out << c.name;
}

class TwoWindows : public testing::TestWithParam<WindowsCase> {};

TEST_P(TwoWindows, LockingTogetherLeavesEverySettingAsBefore) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // agents of killed windows come to this test
  rel::Desk desk;
  const json before = journalled(desk);
  Window one;
  std::this_thread::sleep_for(GetParam().apart);
  Window two;
  Window* holder = first_ready(one, two);
  ASSERT_NE(holder, nullptr) << "no lock was answered: " << one.told() << " " << two.told();
  Window& waiting = holder == &one ? two : one;
  EXPECT_TRUE(desk.power_actions_zero()) << desk.describe();
  // The other window's agent has come as far as the journal, and waits there instead of locking.
  ASSERT_TRUE(rel::eventually([&] { return tries_while_held(desk) > 0; }));
  waiting.pump(0ms);
  EXPECT_FALSE(waiting.said("ready")) << waiting.told();

  switch (GetParam().ending) {
    case Ending::holder_unlocked_first:
      holder->send("unlock");
      ASSERT_TRUE(holder->wait_for("unlocked"));
      ASSERT_TRUE(waiting.wait_for("ready")) << waiting.told();
      EXPECT_TRUE(desk.power_actions_zero()) << desk.describe();
      waiting.send("unlock");
      ASSERT_TRUE(waiting.wait_for("unlocked"));
      EXPECT_TRUE(desk.restored()) << desk.describe();
      break;
    case Ending::waiting_unlocked_first:
      // Its agent never gets the journal while the other lock lasts, and gives up.
      waiting.send("unlock");
      ASSERT_TRUE(waiting.wait_for("unlocked"));
      EXPECT_FALSE(waiting.said("ready")) << waiting.told();
      EXPECT_TRUE(desk.power_actions_zero()) << desk.describe();
      EXPECT_EQ(rel::outcome(desk.key(65)), simdesk::Outcome::swallowed);
      holder->send("unlock");
      ASSERT_TRUE(holder->wait_for("unlocked"));
      EXPECT_TRUE(desk.restored()) << desk.describe();
      break;
    case Ending::power_cut: {
      // Everything ends at once, each window with its agent; only the files stay.
      const pid_t agents[] = {one.agent(), two.agent()};
      for (Window* window : {&one, &two}) ::kill(-window->pid(), SIGKILL);
      for (const pid_t agent : agents) ::kill(agent, SIGKILL);
      for (Window* window : {&one, &two}) EXPECT_TRUE(window->wait_exit(rel::kPatience));
      for (const pid_t agent : agents) EXPECT_TRUE(gone(agent)) << agent;
      Window after;
      ASSERT_TRUE(after.wait_for("ready")) << after.told();
      after.send("unlock");
      ASSERT_TRUE(after.wait_for("unlocked"));
      EXPECT_EQ(journalled(desk), before);
      break;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(desk.dir() / "settings-journal.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TwoWindows,
    testing::Values(
        WindowsCase{"AtOnce_HolderUnlockedFirst", 0ms, Ending::holder_unlocked_first},
        WindowsCase{"ASecondApart_HolderUnlockedFirst", 1000ms, Ending::holder_unlocked_first},
        WindowsCase{"ASecondApart_WaitingUnlockedFirst", 1000ms, Ending::waiting_unlocked_first},
        WindowsCase{"ASecondApart_PowerCut", 1000ms, Ending::power_cut}),
    [](const testing::TestParamInfo<WindowsCase>& info) { return std::string(info.param.name); });

}  // namespace
