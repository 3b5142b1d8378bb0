// sparvel-simdesk as a person or a test script uses it: every `set` arranges what it names and
// nothing else, wrong usage changes nothing, events without an agent go straight through, the
// waits time out, and an agent killed during a lock leaves the desktop as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "temp_dir.h"

extern char** environ;

namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

struct ToolRun {
  int code = -1;
  std::string out;
};

class SimdeskTool : public testing::Test {
 protected:
  // Runs the tool on this test's desktop; input (a printf format, "\\n" for a new line) goes
  // to its standard input.
  ToolRun tool(const std::string& args, const std::string& input = "") {
    std::string command = "SPARVEL_SIMDESK='" + dir_.path().string() +
                          "' '" SPARVEL_SIMDESK_PATH "' " + args + " 2>/dev/null";
    if (!input.empty()) command = "printf '" + input + "' | " + command;
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
      run.out.append(buffer.data(), n);
    }
    int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  json show() { return json::parse(tool("show").out); }

  void SetUp() override { ASSERT_EQ(tool("init").code, 0); }

  simdesk_test::TempDir dir_;
};

struct SetCase {
  const char* name;
  const char* args;
  const char* pointer;  // the part of `show` that must change
  const char* value;    // to this JSON
};

void PrintTo(const SetCase& c, std::ostream* out) {
  *out << c.args;
}

class SimdeskToolSet : public SimdeskTool, public testing::WithParamInterface<SetCase> {};

TEST_P(SimdeskToolSet, ArrangesWhatItNamesAndNothingElse) {
  const SetCase& c = GetParam();
  json before = show();
  ASSERT_EQ(tool(c.args).code, 0) << c.args;
  json after = show();
  json::json_pointer part(c.pointer);
  EXPECT_EQ(after[part], json::parse(c.value));
  after[part] = before[part];
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskToolSet,
    testing::Values(
        SetCase{"PowerButton", "set power button 4 0", "/power/schemes/0/settings/power_button",
                R"({"ac":4,"dc":0})"},
        SetCase{"Lid", "set power lid 0 1", "/power/schemes/0/settings/lid", R"({"ac":0,"dc":1})"},
        SetCase{"NoScheme", "set no-scheme", "/power/active_scheme", "null"},
        SetCase{"Unreadable", "set unreadable sleep dc", "/power/schemes/0/settings/sleep_button",
                R"({"ac":1,"dc":2,"unreadable":["dc"]})"},
        SetCase{"NoAudio", "set no-audio", "/audio", R"({"default_endpoint":null,"endpoints":[]})"},
        SetCase{"NoSystemSounds", "set no-system-sounds", "/audio/endpoints/0/sessions",
                R"([{"muted":false,"name":"Media Player","system_sounds":false}])"},
        SetCase{"Muted", "set muted true", "/audio/endpoints/0/sessions/0/muted", "true"},
        SetCase{"BeepOff", "set beep off", "/beep", "false"},
        SetCase{"Screen", "set screen 1366 768", "/screen", R"({"height":768,"width":1366})"},
        SetCase{"Fault", "set fail create-window", "/faults", R"(["create-window"])"},
        SetCase{"EndpointGone", "set endpoint speakers gone", "/audio/endpoints/0/active", "false"},
        SetCase{"TakenHotKey", "set hotkey-taken 0xB3", "/taken_hotkeys", "[179]"},
        SetCase{"MonitorLeftOfThePrimary", "set monitor -1280 -100 1280 1024", "/monitors/others",
                R"([{"bottom":924,"left":-1280,"right":0,"top":-100}])"},
        SetCase{"NoForegroundWindow", "set foreground none", "/monitors/foreground", "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimdeskTool, NewSchemeOrEndpointIsCreatedAndBecomesTheActiveOne) {
  ASSERT_EQ(tool("set active-scheme saver").code, 0);
  ASSERT_EQ(tool("set default-endpoint headset").code, 0);
  json state = show();
  ASSERT_EQ(state["power"]["schemes"].size(), 2u);
  EXPECT_EQ(state["power"]["active_scheme"], state["power"]["schemes"][1]["guid"]);
  EXPECT_NE(state["power"]["schemes"][0]["guid"], state["power"]["schemes"][1]["guid"]);
  EXPECT_EQ(state["audio"]["default_endpoint"], "headset");
  EXPECT_EQ(state["audio"]["endpoints"][1]["sessions"][0]["system_sounds"], true);
  ASSERT_EQ(tool("set active-scheme balanced").code, 0);
  EXPECT_EQ(show()["power"]["active_scheme"], show()["power"]["schemes"][0]["guid"]);
  EXPECT_EQ(show()["power"]["schemes"].size(), 2u);
}

TEST_F(SimdeskTool, WrongUsageChangesNothing) {
  json before = show();
  for (const char* args :
       {"set power lid 1", "set power hatch 1 1", "set beep maybe", "set fail everything",
        "set fail power-write maybe", "set endpoint speakers away", "set endpoint nowhere gone",
        "set unreadable lid sideways", "set", "key 65", "set foreground 1",
        "set monitor 10 10 x 10", "set monitor 0 0 5", "mouse left", "session", "frobnicate", ""}) {
    EXPECT_EQ(tool(args).code, 2) << args;
  }
  ASSERT_EQ(tool("set no-scheme").code, 0);
  ASSERT_EQ(tool("set no-audio").code, 0);
  before = show();
  for (const char* args :
       {"set power lid 1 1", "set unreadable lid", "set muted true", "set no-system-sounds"}) {
    EXPECT_EQ(tool(args).code, 2) << args;
  }
  EXPECT_EQ(show(), before);
}

TEST_F(SimdeskTool, WithoutAnAgentInputGoesStraightThroughAndNoWindowHearsTheSession) {
  EXPECT_EQ(tool("key 65 down").out, "passed (no hook)\n");
  EXPECT_EQ(tool("send", "mouse left down\\n\\nmouse left up injected\\nsession lock\\n").out,
            "passed (no hook)\npassed (no hook)\nno window\n");
  EXPECT_EQ(tool("delivered").out, "key 65 down\nmouse left down\nmouse left up injected\n");
  EXPECT_EQ(tool("calls").out, "");
  EXPECT_EQ(tool("status").code, 1);
  EXPECT_EQ(show()["agent"], nullptr);
  ASSERT_EQ(tool("init").code, 0);
  EXPECT_EQ(tool("delivered").out, "");
}

TEST_F(SimdeskTool, WaitsEndWithTimedOutOrAsSoonAsTheyAreMet) {
  EXPECT_EQ(tool("wait-hooks 0.2").code, 3);
  EXPECT_EQ(tool("wait-delivered 1 0.2").code, 3);
  tool("key 65 down");
  EXPECT_EQ(tool("wait-delivered 1 5").code, 0);
}

#ifdef SPARVEL_HOOK_PATH
// Reads fd until a line equal to `line` has come; false at the end of the output or after a
// minute, far beyond what a loaded machine needs.
bool read_until_line(int fd, const std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string seen;
  for (;;) {
    for (std::size_t end; (end = seen.find('\n')) != std::string::npos; seen.erase(0, end + 1)) {
      if (seen.compare(0, end, line) == 0) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    std::array<char, 4096> buffer;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) return false;
    seen.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// The agent is killed in the middle of a lock: nobody restores anything, as on Windows, and the
// tool goes on working with the socket the agent left behind.
TEST_F(SimdeskTool, AgentKilledDuringALockLeavesTheDesktopAsItWas) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  ::setenv("SPARVEL_SIMDESK", dir_.path().c_str(), 1);
  ::unsetenv("SPARVEL_DIAG");
  char* argv[] = {const_cast<char*>(SPARVEL_HOOK_PATH), nullptr};
  pid_t agent = 0;
  ASSERT_EQ(posix_spawn(&agent, SPARVEL_HOOK_PATH, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  // "ready" comes once everything is changed, the cursor clipped last.
  EXPECT_TRUE(read_until_line(output[0], R"({"event":"ready"})")) << "the agent said no \"ready\"";
  EXPECT_EQ(tool("key 65 down").out, "swallowed\n");
  ::kill(agent, SIGKILL);
  ::waitpid(agent, nullptr, 0);
  ::close(input[1]);
  ::close(output[0]);
  json state = show();
  EXPECT_EQ(state["power"]["schemes"][0]["settings"]["lid"], json::parse(R"({"ac":0,"dc":0})"));
  EXPECT_EQ(state["cursor"]["clip"],
            json::parse(R"({"bottom":541,"left":960,"right":961,"top":540})"));
  EXPECT_EQ(state["beep"], false);
  EXPECT_EQ(state["agent"], nullptr);
  EXPECT_EQ(tool("key 65 up").out, "passed (no hook)\n");
  EXPECT_EQ(tool("delivered").out, "key 65 up\n");
}
#endif

}  // namespace
