#include "agent/input_hooks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/agent_state.h"
#include "agent/session_watch.h"
#include "hook_flags.h"

namespace {

using agent::HookVerdict;
using agent::KeyPair;
constexpr auto pass = HookVerdict::pass;
constexpr auto swallow = HookVerdict::swallow;
using agent_test::HookFlags;

struct KeyCase {
  const char* name;
  std::int32_t n_code;
  bool active;
  bool diag;
  std::uint64_t w_param;
  HookVerdict verdict;
  std::optional<KeyPair> reported;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyboardHook : public HookFlags, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardHook, ReportsWhileActiveAndSwallowsOutsideDiagnosticMode) {
  const KeyCase& c = GetParam();
  agent::ACTIVE.store(c.active);
  agent::DIAG.store(c.diag);
  EXPECT_EQ(agent::keyboard_hook_proc(c.n_code, c.w_param, 65), c.verdict);
  std::vector<KeyPair> expected;
  if (c.reported) expected.push_back(*c.reported);
  EXPECT_EQ(queued(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, KeyboardHook,
    testing::Values(
        KeyCase{"key_down", 0, true, false, os::WM_KEYDOWN, swallow, KeyPair{65, true}},
        KeyCase{"key_up", 0, true, false, os::WM_KEYUP, swallow, KeyPair{65, false}},
        KeyCase{"sys_key_down", 0, true, false, os::WM_SYSKEYDOWN, swallow, KeyPair{65, true}},
        KeyCase{"sys_key_up", 0, true, false, os::WM_SYSKEYUP, swallow, KeyPair{65, false}},
        KeyCase{"high_bits_of_wparam_ignored", 0, true, false, 0x1'0000'0100, swallow,
                KeyPair{65, true}},
        KeyCase{"diag_down_passes_and_reports", 0, true, true, os::WM_KEYDOWN, pass,
                KeyPair{65, true}},
        KeyCase{"diag_up_passes_and_reports", 0, true, true, os::WM_SYSKEYUP, pass,
                KeyPair{65, false}},
        KeyCase{"inactive_passes_silently", 0, false, false, os::WM_KEYDOWN, pass, std::nullopt},
        KeyCase{"inactive_diag_passes_silently", 0, false, true, os::WM_KEYUP, pass, std::nullopt},
        KeyCase{"negative_code_passes_silently", -1, true, false, os::WM_KEYDOWN, pass,
                std::nullopt}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(HookFlags, KeyboardWithoutQueueStillSwallows) {
  agent::KEY_TX.store(nullptr);
  EXPECT_EQ(agent::keyboard_hook_proc(0, os::WM_KEYDOWN, 65), swallow);
  agent::KEY_TX.store(&queue_.first);
  EXPECT_TRUE(queued().empty());
}

TEST_F(HookFlags, FullKeyQueueDropsReportsButStillSwallows) {
  for (std::uint32_t vk = 1; vk <= agent::kKeyQueueCapacity; ++vk)
    ASSERT_EQ(agent::keyboard_hook_proc(0, os::WM_KEYDOWN, vk), swallow);
  EXPECT_EQ(agent::keyboard_hook_proc(0, os::WM_KEYDOWN, 999), swallow);
  EXPECT_EQ(agent::keyboard_hook_proc(0, os::WM_KEYUP, 999), swallow);
  std::vector<KeyPair> pairs;
  for (std::size_t i = 0; i < agent::kKeyQueueCapacity; ++i)
    pairs.push_back(std::get<KeyPair>(*queue_.second.receive()));
  EXPECT_EQ(pairs.front(), (KeyPair{1, true}));
  EXPECT_EQ(pairs.back(), (KeyPair{256, true}));
  // Room again: the next key is reported.
  EXPECT_EQ(agent::keyboard_hook_proc(0, os::WM_KEYUP, 7), swallow);
  EXPECT_EQ(queued(), (std::vector<KeyPair>{{7, false}}));
}

// The session-watch window only counts a lock and wakes the reporter, also when the queue is
// full: it never writes to the output, which may be a pipe nobody reads.
TEST_F(HookFlags, SessionLockIsCountedWithoutWritingEvenWhenTheQueueIsFull) {
  testing::internal::CaptureStdout();
  for (std::uint32_t vk = 1; vk <= agent::kKeyQueueCapacity; ++vk)
    ASSERT_EQ(agent::keyboard_hook_proc(0, os::WM_KEYDOWN, vk), swallow);
  EXPECT_EQ(agent::session_window_proc(os::WM_WTSSESSION_CHANGE, os::WTS_SESSION_LOCK), 0);
  EXPECT_EQ(agent::SESSION_LOCKS_UNREPORTED.load(), 1u);
  for (std::size_t i = 0; i < agent::kKeyQueueCapacity; ++i) queue_.second.receive();
  EXPECT_EQ(agent::session_window_proc(os::WM_WTSSESSION_CHANGE, 8), std::nullopt);
  EXPECT_EQ(agent::session_window_proc(os::WM_WTSSESSION_CHANGE, os::WTS_SESSION_LOCK), 0);
  EXPECT_EQ(agent::SESSION_LOCKS_UNREPORTED.load(), 2u);
  EXPECT_EQ(queued_reports(), (std::vector<agent::HookReport>{agent::SessionLockSeen{}}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
