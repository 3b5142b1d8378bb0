// What the agent registers with the window system while it runs, seen from another process: its
// message-only session-watch window and its sixteen hot keys. Wine never sends the session-change
// notification itself (WTSRegisterSessionNotification is a stub there), so the test sends the
// window the message Windows would send.
#include <windows.h>

#include <gtest/gtest.h>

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

HWND find_session_window() {
  return FindWindowExW(HWND_MESSAGE, nullptr, L"SparvelSidecarWts", nullptr);
}

// Sends one session-change message and answers the window procedure's result.
std::optional<LRESULT> send_session_change(HWND window, WPARAM code) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, WM_WTSSESSION_CHANGE, code, 0, SMTO_ABORTIFHUNG, 10000,
                           &result)) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(result);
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
  ASSERT_NE(window, nullptr) << "no message-only window of class SparvelSidecarWts";

  EXPECT_EQ(send_session_change(window, kSessionLock), 0);
  send_session_change(window, kSessionUnlock);
  send_session_change(window, kSessionLogon);
  EXPECT_EQ(send_session_change(window, kSessionLock), 0);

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

INSTANTIATE_TEST_SUITE_P(Modes, AgentRegistrations, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
