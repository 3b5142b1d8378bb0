// Starts the real sparvel-hook.exe beside this test with anonymous pipes, as the main program
// does, and checks its line protocol and the system state it changes, seen from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent_process.h"

namespace {

using namespace agent_win32_test;

RECT clip_rect() {
  RECT rect{};
  GetClipCursor(&rect);
  return rect;
}

// Where the cursor may go with no clip: the whole virtual screen.
RECT unclipped() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The one pixel at the centre of the primary screen, right and bottom edges exclusive.
RECT centre_pixel() {
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  return {x, y, x + 1, y + 1};
}

::testing::AssertionResult same_rect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "clip (" << actual.left << "," << actual.top << ")-(" << actual.right << ","
         << actual.bottom << "), expected (" << expected.left << "," << expected.top << ")-("
         << expected.right << "," << expected.bottom << ")";
}

enum class Ending { stop_command, stop_command_crlf, end_of_input, input_closed_at_start };

struct ProtocolCase {
  const char* name;
  const wchar_t* diag_value;  // null: SPARVEL_DIAG unset
  Ending ending;
  bool diag_mode;
};

void PrintTo(const ProtocolCase& c, std::ostream* out) {
  *out << c.name;
}

const ProtocolCase kProtocolCases[] = {
    {"StopCommand", nullptr, Ending::stop_command, false},
    {"StopCommandWithCrlf", nullptr, Ending::stop_command_crlf, false},
    {"EndOfInput", nullptr, Ending::end_of_input, false},
    {"InputEndedBeforeStart", nullptr, Ending::input_closed_at_start, false},
    {"DiagZeroIsNormal_StopCommand", L"0", Ending::stop_command, false},
    {"Diag_StopCommand", L"1", Ending::stop_command, true},
    {"Diag_EndOfInput", L"1", Ending::end_of_input, true},
};

class AgentProtocol : public ::testing::TestWithParam<ProtocolCase> {
 protected:
  void SetUp() override { SetEnvironmentVariableW(L"SPARVEL_DIAG", GetParam().diag_value); }
  void TearDown() override { SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr); }
};

// The cursor clip is the one setting of the agent that another process can read back under
// Wine: the beep setting is cached per process there, and the execution state, power scheme and
// audio sessions cannot be read (or are not implemented). Between "ready" and the stop the cursor
// is held at the centre pixel in normal mode and left free in diagnostic mode.
void expect_clip_while_running(bool diag_mode) {
  EXPECT_TRUE(same_rect(clip_rect(), diag_mode ? unclipped() : centre_pixel()));
}

TEST_P(AgentProtocol, ReportsReadyThenByeAndRestoresState) {
  const ProtocolCase& c = GetParam();
  AgentProcess agent;
  ASSERT_TRUE(agent.started()) << "CreateProcessW failed for the agent";
  if (c.ending == Ending::input_closed_at_start) {
    agent.close_input();
  } else {
    ASSERT_TRUE(agent.wait_for_output(kReadyLine));
    expect_clip_while_running(c.diag_mode);
    if (c.ending == Ending::stop_command) agent.write(kStopLine);
    if (c.ending == Ending::stop_command_crlf) agent.write("{\"cmd\":\"stop\"}\r\n");
    if (c.ending == Ending::end_of_input) agent.close_input();
  }
  const std::optional<DWORD> exit_code = agent.wait_exit();
  ASSERT_TRUE(exit_code.has_value()) << "the agent did not end";
  EXPECT_EQ(*exit_code, 0u);
  // Exact bytes: "\n" alone ends each line, so standard output is not in text mode.
  EXPECT_EQ(agent.all_output(), std::string(kReadyLine) + kByeLine);
  EXPECT_TRUE(same_rect(clip_rect(), unclipped()));
}

INSTANTIATE_TEST_SUITE_P(Endings, AgentProtocol, ::testing::ValuesIn(kProtocolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines written at once, before "ready", reach the agent through its pipe handle as separate
// lines: the ones that are not the stop command are ignored, the stop command ends the agent.
TEST(AgentProtocolInput, StopAmongOtherLinesWrittenBeforeReadyEndsTheAgent) {
  SetEnvironmentVariableW(L"SPARVEL_DIAG", L"1");
  AgentProcess agent;
  ASSERT_TRUE(agent.started());
  agent.write("not json\n{\"cmd\":\"STOP\"}\n{\"cmd\":\"stop\"}\n{\"cmd\":\"x\"}\n");
  const std::optional<DWORD> exit_code = agent.wait_exit();
  SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr);
  ASSERT_TRUE(exit_code.has_value()) << "the agent did not end";
  EXPECT_EQ(*exit_code, 0u);
  EXPECT_EQ(agent.all_output(), std::string(kReadyLine) + kByeLine);
}

// A logoff or shutdown during a lock: the system sends the end of the session to top-level
// windows and may end the agent as soon as they have answered, without its stop.
TEST(AgentSessionEnd, EverySettingIsBackBeforeTheWindowAnswers) {
  // The cursor clip is the setting Wine shares between processes, so it is the one seen here.
  AgentProcess agent;
  ASSERT_TRUE(agent.started());
  ASSERT_TRUE(agent.wait_for_output(kReadyLine));
  EXPECT_TRUE(same_rect(clip_rect(), centre_pixel()));
  const HWND window = find_session_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(send_message(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
  EXPECT_TRUE(same_rect(clip_rect(), unclipped()));
  EXPECT_EQ(send_message(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
  EXPECT_TRUE(agent.wait_for_output("{\"event\":\"session-lock\"}\n"));
  agent.kill();
  EXPECT_TRUE(same_rect(clip_rect(), unclipped()));
}

}  // namespace
