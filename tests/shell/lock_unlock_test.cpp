// lock and unlock through the router with the real agent beside this program, on a temporary
// stand-in desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "desktop_hold.h"
#include "shell/page_commands.h"

namespace {

namespace fs = std::filesystem;

fs::path bin_dir() {
  return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string simdesk(const std::string& args) {
  std::string command = (bin_dir() / "sparvel-simdesk").string() + " " + args;
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Our children that run the agent (a stopped agent has been waited for, so it is not listed).
int agent_children() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    auto open = line.find('(');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string comm = line.substr(open + 1, close - open - 1);
    int ppid = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    if (comm == "sparvel-hook" && ppid == getpid()) ++count;
  }
  return count;
}

// The desktop's settings as the user sees them. ES_CONTINUOUS alone keeps nothing awake, so the
// execution state counts only by its requirement bits.
nlohmann::json settings() {
  nlohmann::json state = nlohmann::json::parse(simdesk("show"), nullptr, false);
  if (state.contains("execution_state")) {
    state["execution_state"] = state["execution_state"].get<std::uint32_t>() & 0x7fffffffu;
  }
  return state;
}

constexpr std::chrono::seconds kPatience{60};

// Routes the command as the window's thread does; the answer comes later, from another thread.
std::future<toolkit::Answer> send(const std::string& name) {
  auto answered = std::make_shared<std::promise<toolkit::Answer>>();
  std::future<toolkit::Answer> answer = answered->get_future();
  toolkit::CommandRequest request(
      name, toolkit::Payload{}, toolkit::AppHandle([](const std::string&, const std::string&) {}),
      toolkit::Window(), [answered](toolkit::Answer a) { answered->set_value(std::move(a)); });
  EXPECT_TRUE(shell::route_page_command(request));
  return answer;
}

toolkit::Answer answer_of(std::future<toolkit::Answer>& answer) {
  if (answer.wait_for(kPatience) != std::future_status::ready) {
    return toolkit::Answer{false, "no answer"};
  }
  return answer.get();
}

toolkit::Answer route(const std::string& name) {
  std::future<toolkit::Answer> answer = send(name);
  return answer_of(answer);
}

using simdesk_test::DesktopHold;

class LockUnlock : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sparvel-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    desk_ = pattern;
    setenv("SPARVEL_SIMDESK", desk_.c_str(), 1);
    unsetenv("SPARVEL_DIAG");
    simdesk("init");
  }
  void TearDown() override { fs::remove_all(desk_); }

  fs::path desk_;
};

bool hooks_held() {
  nlohmann::json agent = nlohmann::json::parse(simdesk("show agent"), nullptr, false);
  return agent.is_object() && !agent.value("keyboard_hook", nlohmann::json()).is_null() &&
         !agent.value("mouse_hook", nlohmann::json()).is_null();
}

TEST_F(LockUnlock, TwoLocksStartOneAgentAndUnlockWaitsForItsRestore) {
  const nlohmann::json before = settings();
  ASSERT_TRUE(before.is_object());

  // "ok" comes only once the agent holds its hooks and has changed the settings.
  EXPECT_EQ(route("lock").value, "ok");
  EXPECT_TRUE(hooks_held());
  const nlohmann::json locked = settings();
  EXPECT_EQ(locked["beep"], false);
  EXPECT_FALSE(locked["cursor"]["clip"].is_null()) << locked;
  EXPECT_EQ(route("lock").value, "ok");
  EXPECT_EQ(agent_children(), 1);
  EXPECT_NE(settings(), before) << "the lock changed nothing on the desktop";

  EXPECT_EQ(route("unlock").value, nullptr);
  EXPECT_EQ(agent_children(), 0) << "unlock answered before the agent had exited";
  EXPECT_EQ(settings(), before);

  EXPECT_EQ(route("unlock").value, nullptr);
  EXPECT_EQ(agent_children(), 0);
}

// The router hands lock and unlock to the bridge's worker and returns at once: the window's
// thread never waits for an agent, neither for one that is slow to restore nor, in a lock, for
// that one to be gone.
TEST_F(LockUnlock, LockAndUnlockReturnAtOnceWhileAnAgentIsSlowToExit) {
  const nlohmann::json before = settings();
  ASSERT_EQ(route("lock").value, "ok");
  std::future<toolkit::Answer> unlocked, locked;
  {
    DesktopHold hold(desk_);  // the agent cannot restore until it is released
    unlocked = send("unlock");
    locked = send("lock");
    EXPECT_EQ(route("is_diag_mode").value, false) << "a command waited behind the agent";
    EXPECT_EQ(unlocked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(locked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  }
  EXPECT_EQ(answer_of(unlocked).value, nullptr);
  EXPECT_EQ(answer_of(locked).value, "ok");
  EXPECT_EQ(agent_children(), 1);
  EXPECT_EQ(route("unlock").value, nullptr);
  EXPECT_EQ(agent_children(), 0);
  EXPECT_EQ(settings(), before);
}

}  // namespace
