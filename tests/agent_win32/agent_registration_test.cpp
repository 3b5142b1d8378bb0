// What the agent registers with the window system while it runs, seen from another process: its
// hidden session-watch window and its sixteen hot keys. Wine never sends the session-change
// notification itself (WTSRegisterSessionNotification is a stub there), so the test sends the
// window the message Windows would send.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "agent_process.h"

namespace {

using namespace agent_win32_test;

constexpr char kSessionLockLine[] = "{\"event\":\"session-lock\"}\n";
constexpr WPARAM kSessionLogon = 5;
constexpr WPARAM kSessionLock = 7;
constexpr WPARAM kSessionUnlock = 8;

std::optional<LRESULT> send_session_change(HWND window, WPARAM code) {
  return send_message(window, WM_WTSSESSION_CHANGE, code);
}

// Whether another process can take the hot key (vk alone, without repetition) right now.
bool hot_key_free(UINT vk) {
  constexpr int kProbeId = 1;
  if (!RegisterHotKey(nullptr, kProbeId, MOD_NOREPEAT, vk)) return false;
  UnregisterHotKey(nullptr, kProbeId);
  return true;
}

struct ModeCase {
  const char* name;
  const wchar_t* diag_value;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

const ModeCase kModes[] = {{"Normal", nullptr}, {"Diag", L"1"}};

class AgentRegistrations : public ::testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override { SetEnvironmentVariableW(L"SPARVEL_DIAG", GetParam().diag_value); }
  void TearDown() override { SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr); }
};

TEST_P(AgentRegistrations, SessionWindowReportsEveryLockAndNoOtherChange) {
  AgentProcess agent;
  ASSERT_TRUE(agent.started());
  ASSERT_TRUE(agent.wait_for_output(kReadyLine));
  const HWND window = find_session_window();
  ASSERT_NE(window, nullptr) << "no top-level window of class SparvelSidecarWts";

  EXPECT_EQ(send_session_change(window, kSessionLock), 0);
  send_session_change(window, kSessionUnlock);
  send_session_change(window, kSessionLogon);
  EXPECT_EQ(send_session_change(window, kSessionLock), 0);

  // The key reporter writes the reports on a thread of its own.
  EXPECT_TRUE(agent.wait_for_output(std::string(kReadyLine) + kSessionLockLine + kSessionLockLine));
  agent.write(kStopLine);
  ASSERT_EQ(agent.wait_exit(), 0u);
  EXPECT_EQ(agent.all_output(),
            std::string(kReadyLine) + kSessionLockLine + kSessionLockLine + kByeLine);
  EXPECT_EQ(find_session_window(), nullptr) << "the window outlived the agent";
}

// The sixteen media, browser and launch keys, and the two volume keys left to the system.
const std::vector<UINT> kGrabbedKeys = {0xAD, 0xB0, 0xB1, 0xB3, 0xB2, 0xA6, 0xA7, 0xA8,
                                        0xA9, 0xAA, 0xAB, 0xAC, 0xB4, 0xB5, 0xB6, 0xB7};
const std::vector<UINT> kFreeKeys = {0xAE, 0xAF};

TEST_P(AgentRegistrations, HoldsTheMediaHotKeysUntilItEnds) {
  for (const UINT vk : kGrabbedKeys) ASSERT_TRUE(hot_key_free(vk)) << "vk " << vk << " before";
  AgentProcess agent;
  ASSERT_TRUE(agent.started());
  ASSERT_TRUE(agent.wait_for_output(kReadyLine));
  for (const UINT vk : kGrabbedKeys) EXPECT_FALSE(hot_key_free(vk)) << "vk " << vk;
  for (const UINT vk : kFreeKeys) EXPECT_TRUE(hot_key_free(vk)) << "vk " << vk;

  agent.write(kStopLine);
  ASSERT_EQ(agent.wait_exit(), 0u);
  for (const UINT vk : kGrabbedKeys) EXPECT_TRUE(hot_key_free(vk)) << "vk " << vk << " after";
}

// How long the hook thread may take to answer a message while nobody reads the agent's output.
// Windows removes a low-level hook that has not answered within a second; the bound leaves a
// loaded machine its delays, and a hook thread that waits on the output does not answer at all.
constexpr auto kHookAnswerLimit = std::chrono::milliseconds(1500);

// Key presses and releases of F24, which no program here acts on, sent as one batch.
void send_keys(int pairs) {
  std::vector<INPUT> inputs(2 * pairs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = VK_F24;
    inputs[i].ki.dwFlags = i % 2 == 0 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// In diagnostic mode every key is reported, so keys sent while the test reads nothing fill the
// agent's output pipe and its key queue, and the key reporter waits on the pipe.
TEST(AgentHookThread, AnswersWhileTheOutputIsNotRead) {
  SetEnvironmentVariableW(L"SPARVEL_DIAG", L"1");
  AgentProcess agent;
  SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr);
  ASSERT_TRUE(agent.started());
  ASSERT_TRUE(agent.wait_for_output(kReadyLine));
  const HWND window = find_session_window();
  ASSERT_NE(window, nullptr);
  agent.hold_output(true);
  send_keys(3000);
  const struct {
    const char* name;
    UINT message;
    WPARAM code;
  } kMessages[] = {{"null", WM_NULL, 0},
                   {"session lock", WM_WTSSESSION_CHANGE, kSessionLock},
                   {"null after the lock", WM_NULL, 0}};
  for (const auto& m : kMessages) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(send_message(window, m.message, m.code)) << m.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHookAnswerLimit) << m.name;
  }
  agent.hold_output(false);
  EXPECT_TRUE(agent.wait_for_output(kSessionLockLine));
  agent.write(kStopLine);
  ASSERT_EQ(agent.wait_exit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, AgentRegistrations, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
