// The press-and-hold filter of the mouse hook and the replay of a held press: the state table,
// the replay, and the orders in which a release, a replay, its replayed press and the stop meet.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "agent/click_filter.h"
#include "agent/input_hooks.h"
#include "hook_flags.h"

namespace {

using agent::HookVerdict;
using agent_test::HookFlags;
constexpr auto pass = HookVerdict::pass;
constexpr auto swallow = HookVerdict::swallow;

enum class Start {
  idle_after_left,
  idle_after_right,
  held_left,
  held_right,
  replayed_left,
  replayed_right
};

std::uint32_t down_of(std::uint8_t button) {
  return button == agent::kButtonLeft ? os::WM_LBUTTONDOWN : os::WM_RBUTTONDOWN;
}
std::uint32_t up_of(std::uint8_t button) {
  return button == agent::kButtonLeft ? os::WM_LBUTTONUP : os::WM_RBUTTONUP;
}

class MouseFilter : public HookFlags {
 protected:
  MouseFilter() { return_to_idle(); }
  ~MouseFilter() override { return_to_idle(); }

  static HookVerdict event(std::uint32_t message, bool injected = false,
                           std::uint64_t extra_info = 0) {
    return agent::mouse_hook_proc(0, message, injected, extra_info);
  }

  // The replayed press that the last replay sent, as the hook sees it come back.
  static HookVerdict replayed_press_comes_back() {
    const fake_os::Desk desk = fake_os::snapshot();
    if (desk.injected.empty()) return pass;
    return event(down_of(desk.injected.back()), true, desk.injected_extra_info.back());
  }

  // A release of the button of the last press always ends a press in progress; a replayed press
  // still on its way is taken back, stale, so that none is in flight for the next test.
  static void return_to_idle() {
    event(up_of(agent::CLICK_BUTTON.load()));
    while (agent::replays_in_flight() > 0) event(os::WM_LBUTTONDOWN, true, agent::kReplayMarker);
  }

  static void arrange(Start start) {
    const bool left = start == Start::idle_after_left || start == Start::held_left ||
                      start == Start::replayed_left;
    const std::uint8_t button = left ? agent::kButtonLeft : agent::kButtonRight;
    ASSERT_EQ(event(down_of(button)), swallow);
    if (start == Start::idle_after_left || start == Start::idle_after_right) {
      ASSERT_EQ(event(up_of(button)), swallow);
    } else if (start == Start::replayed_left || start == Start::replayed_right) {
      ASSERT_TRUE(agent::replay_click({button, agent::click_press_number()}));
      ASSERT_EQ(replayed_press_comes_back(), pass);
    }
    fake_os::reset();
  }
};

struct FilterCase {
  const char* name;
  Start start;
  std::uint32_t message;
  bool injected;
  HookVerdict verdict;
  std::uint8_t state_after;
  std::uint8_t button_after;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
  *out << c.name;
}

class FilterTable : public MouseFilter, public testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTable, FollowsTheStateTable) {
  const FilterCase& c = GetParam();
  arrange(c.start);
  EXPECT_EQ(event(c.message, c.injected), c.verdict);
  EXPECT_EQ(agent::click_state(), c.state_after);
  EXPECT_EQ(agent::CLICK_BUTTON.load(), c.button_after);
  EXPECT_TRUE(fake_os::snapshot().injected.empty());
}

constexpr std::uint8_t L = agent::kButtonLeft;
constexpr std::uint8_t R = agent::kButtonRight;
constexpr std::uint8_t idle = agent::kClickIdle;
constexpr std::uint8_t held = agent::kClickHeld;
constexpr std::uint8_t replayed = agent::kClickReplayed;

INSTANTIATE_TEST_SUITE_P(
    Rows, FilterTable,
    testing::Values(FilterCase{"idle_foreign_injected_left_down_swallowed", Start::idle_after_left,
                               os::WM_LBUTTONDOWN, true, swallow, idle, L},
                    FilterCase{"idle_foreign_injected_right_down_swallowed", Start::idle_after_left,
                               os::WM_RBUTTONDOWN, true, swallow, idle, L},
                    FilterCase{"idle_foreign_injected_release_swallowed", Start::idle_after_left,
                               os::WM_LBUTTONUP, true, swallow, idle, L},
                    FilterCase{"idle_left_down_holds", Start::idle_after_right, os::WM_LBUTTONDOWN,
                               false, swallow, held, L},
                    FilterCase{"idle_right_down_holds", Start::idle_after_left, os::WM_RBUTTONDOWN,
                               false, swallow, held, R},
                    FilterCase{"idle_left_up_of_last_button", Start::idle_after_left,
                               os::WM_LBUTTONUP, false, swallow, idle, L},
                    FilterCase{"idle_right_up_of_last_button", Start::idle_after_right,
                               os::WM_RBUTTONUP, false, swallow, idle, R},
                    FilterCase{"idle_right_up_other_button", Start::idle_after_left,
                               os::WM_RBUTTONUP, false, swallow, idle, L},
                    FilterCase{"idle_left_up_other_button", Start::idle_after_right,
                               os::WM_LBUTTONUP, false, swallow, idle, R},
                    FilterCase{"idle_move_swallowed", Start::idle_after_left, os::WM_MOUSEMOVE,
                               false, swallow, idle, L},
                    FilterCase{"idle_injected_move_swallowed", Start::idle_after_left,
                               os::WM_MOUSEMOVE, true, swallow, idle, L},
                    FilterCase{"held_foreign_injected_down_swallowed", Start::held_left,
                               os::WM_RBUTTONDOWN, true, swallow, held, L},
                    FilterCase{"held_second_left_down_swallowed", Start::held_left,
                               os::WM_LBUTTONDOWN, false, swallow, held, L},
                    FilterCase{"held_right_down_changes_nothing", Start::held_left,
                               os::WM_RBUTTONDOWN, false, swallow, held, L},
                    FilterCase{"held_release_of_held_button", Start::held_left, os::WM_LBUTTONUP,
                               false, swallow, idle, L},
                    FilterCase{"held_foreign_injected_release_leaves_the_hold", Start::held_right,
                               os::WM_RBUTTONUP, true, swallow, held, R},
                    FilterCase{"held_release_of_other_button", Start::held_left, os::WM_RBUTTONUP,
                               false, swallow, held, L},
                    FilterCase{"held_left_up_during_right_hold", Start::held_right,
                               os::WM_LBUTTONUP, false, swallow, held, R},
                    FilterCase{"held_move_swallowed", Start::held_left, os::WM_MOUSEMOVE, false,
                               swallow, held, L},
                    FilterCase{"replayed_foreign_injected_down_swallowed", Start::replayed_left,
                               os::WM_LBUTTONDOWN, true, swallow, replayed, L},
                    FilterCase{"replayed_foreign_injected_release_leaves_the_hold",
                               Start::replayed_left, os::WM_LBUTTONUP, true, swallow, replayed, L},
                    FilterCase{"replayed_right_down_swallowed", Start::replayed_left,
                               os::WM_RBUTTONDOWN, false, swallow, replayed, L},
                    FilterCase{"replayed_release_passes", Start::replayed_left, os::WM_LBUTTONUP,
                               false, pass, idle, L},
                    FilterCase{"replayed_right_release_passes", Start::replayed_right,
                               os::WM_RBUTTONUP, false, pass, idle, R},
                    FilterCase{"replayed_other_release_swallowed", Start::replayed_left,
                               os::WM_RBUTTONUP, false, swallow, replayed, L},
                    FilterCase{"replayed_left_up_during_right", Start::replayed_right,
                               os::WM_LBUTTONUP, false, swallow, replayed, R},
                    FilterCase{"replayed_move_passes", Start::replayed_left, os::WM_MOUSEMOVE,
                               false, pass, replayed, L},
                    FilterCase{"replayed_foreign_injected_move_swallowed", Start::replayed_right,
                               os::WM_MOUSEMOVE, true, swallow, replayed, R}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(MouseFilter, OtherMessagesAreSwallowedInEveryState) {
  const std::uint32_t others[] = {os::WM_LBUTTONDBLCLK,
                                  os::WM_RBUTTONDBLCLK,
                                  os::WM_MBUTTONDOWN,
                                  os::WM_MBUTTONUP,
                                  0x0209,
                                  os::WM_MOUSEWHEEL,
                                  os::WM_XBUTTONDOWN,
                                  os::WM_XBUTTONUP,
                                  0x020D,
                                  os::WM_MOUSEHWHEEL,
                                  0x01FF,
                                  0x0300};
  for (Start start : {Start::idle_after_left, Start::held_right, Start::replayed_left}) {
    arrange(start);
    const std::uint8_t state = agent::click_state();
    for (std::uint32_t message : others) {
      for (bool injected : {false, true}) {
        EXPECT_EQ(event(message, injected), swallow) << std::hex << message;
        EXPECT_EQ(agent::click_state(), state) << std::hex << message;
      }
    }
    return_to_idle();
  }
}

TEST_F(MouseFilter, EverythingPassesUntouchedWhenTheFilterDoesNotAct) {
  arrange(Start::held_left);
  const std::uint32_t state = agent::CLICK_STATE.load();
  const auto check_all_pass = [&](std::int32_t n_code) {
    for (std::uint32_t message : {os::WM_MOUSEMOVE, os::WM_LBUTTONUP, os::WM_RBUTTONDOWN,
                                  os::WM_MOUSEWHEEL, os::WM_MBUTTONDOWN}) {
      EXPECT_EQ(agent::mouse_hook_proc(n_code, message, false), pass) << std::hex << message;
    }
    EXPECT_EQ(agent::CLICK_STATE.load(), state);
  };
  check_all_pass(-1);
  agent::DIAG.store(true);
  check_all_pass(0);
  agent::DIAG.store(false);
}

TEST_F(MouseFilter, OnceTheStopHasBegunEverythingPassesAndAReleaseStillEndsThePress) {
  arrange(Start::held_left);
  agent::ACTIVE.store(false);
  for (std::uint32_t message :
       {os::WM_MOUSEMOVE, os::WM_RBUTTONDOWN, os::WM_RBUTTONUP, os::WM_MOUSEWHEEL}) {
    EXPECT_EQ(event(message), pass) << std::hex << message;
    EXPECT_EQ(agent::click_state(), held) << std::hex << message;
  }
  EXPECT_EQ(event(os::WM_LBUTTONUP), pass);
  EXPECT_EQ(agent::click_state(), idle);
  EXPECT_EQ(event(os::WM_LBUTTONDOWN), pass);
  EXPECT_EQ(agent::click_state(), idle);
}

struct ReplayCase {
  const char* name;
  Start start;
  bool replays;
  std::vector<std::uint8_t> injected;
};

void PrintTo(const ReplayCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplayTable : public MouseFilter, public testing::WithParamInterface<ReplayCase> {};

TEST_P(ReplayTable, InjectsOnlyAPressStillHeld) {
  const ReplayCase& c = GetParam();
  arrange(c.start);
  const std::uint8_t button = agent::CLICK_BUTTON.load();
  const std::uint8_t before = agent::click_state();
  const std::uint32_t press = agent::click_press_number();
  EXPECT_EQ(agent::replay_click({button, press}), c.replays);
  // The state moves on only when the hook sees the replayed press come back.
  EXPECT_EQ(agent::click_state(), before);
  EXPECT_EQ(fake_os::snapshot().injected, c.injected);
  EXPECT_EQ(agent::replays_in_flight(), c.replays ? 1 : 0);
  if (c.replays) {
    EXPECT_EQ(fake_os::snapshot().injected_extra_info,
              std::vector<std::uint64_t>{agent::replay_extra_info(press)});
    EXPECT_EQ(replayed_press_comes_back(), pass);
    EXPECT_EQ(agent::click_state(), replayed);
    EXPECT_EQ(agent::replays_in_flight(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplayTable,
    testing::Values(ReplayCase{"held_left_injects_left", Start::held_left, true, {L}},
                    ReplayCase{"held_right_injects_right", Start::held_right, true, {R}},
                    ReplayCase{"released_injects_nothing", Start::idle_after_left, false, {}},
                    ReplayCase{
                        "already_replayed_injects_nothing", Start::replayed_right, false, {}}),
    [](const testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

// A held left press, its release, its replay, its replayed press coming back and the stop, in
// the orders they can meet in: the application gets a press and its release, or a lone release,
// or nothing, but never a release and then a press.
enum class Step { press, release, replay, comes_back, stop };

struct RaceCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> delivered;
  bool injects;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
  *out << c.name;
}

class RaceTable : public MouseFilter, public testing::WithParamInterface<RaceCase> {};

TEST_P(RaceTable, NeverDeliversAReleaseBeforeItsPress) {
  std::vector<std::string> delivered;
  std::uint32_t press = 0;
  for (Step step : GetParam().steps) {
    switch (step) {
      case Step::press:
        ASSERT_EQ(event(os::WM_LBUTTONDOWN), swallow);
        press = agent::click_press_number();
        break;
      case Step::release:
        if (event(os::WM_LBUTTONUP) == pass) delivered.push_back("up");
        break;
      case Step::replay:
        agent::replay_click({L, press});
        break;
      case Step::comes_back:
        if (replayed_press_comes_back() == pass) delivered.push_back("down");
        break;
      case Step::stop:
        agent::ACTIVE.store(false);
        agent::close_click_replays();
        break;
    }
  }
  EXPECT_EQ(delivered, GetParam().delivered);
  EXPECT_EQ(fake_os::snapshot().injected.size(), GetParam().injects ? 1u : 0u);
  EXPECT_EQ(agent::click_state(), idle);
  EXPECT_EQ(agent::replays_in_flight(), 0);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Rows, RaceTable,
    testing::Values(
        RaceCase{"replayed_press_then_release",
                 {S::press, S::replay, S::comes_back, S::release},
                 {"down", "up"},
                 true},
        RaceCase{"release_before_the_replay", {S::press, S::release, S::replay}, {}, false},
        RaceCase{"release_in_the_gap", {S::press, S::replay, S::release, S::comes_back}, {}, true},
        RaceCase{
            "stop_before_the_replay", {S::press, S::stop, S::replay, S::release}, {"up"}, false},
        RaceCase{"stop_then_release_before_the_replay",
                 {S::press, S::stop, S::release, S::replay},
                 {"up"},
                 false},
        RaceCase{"stop_then_release_in_the_gap",
                 {S::press, S::replay, S::stop, S::release, S::comes_back},
                 {"up"},
                 true},
        RaceCase{"stop_after_the_replayed_press",
                 {S::press, S::replay, S::comes_back, S::stop, S::release},
                 {"down", "up"},
                 true}),
    [](const testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

TEST_F(MouseFilter, AReplayThatCannotBeSentLeavesNothingInFlightAndTheReleaseEndsThePress) {
  fake_os::Desk desk;
  desk.send_input_fails = true;
  fake_os::reset(desk);
  ASSERT_EQ(event(os::WM_RBUTTONDOWN), swallow);
  EXPECT_FALSE(agent::replay_click({R, agent::click_press_number()}));
  EXPECT_EQ(agent::replays_in_flight(), 0);
  EXPECT_EQ(event(os::WM_RBUTTONUP), swallow);
  EXPECT_EQ(agent::click_state(), idle);
}

TEST_F(MouseFilter, TheStopWaitsForAReplayedPressInFlightOnlyUntilItComesBackOrTheLimit) {
  ASSERT_EQ(event(os::WM_LBUTTONDOWN), swallow);
  ASSERT_TRUE(agent::replay_click({L, agent::click_press_number()}));
  agent::wait_for_replays_in_flight(std::chrono::milliseconds(1));
  EXPECT_EQ(agent::replays_in_flight(), 1);
  std::thread hook([] { replayed_press_comes_back(); });
  agent::wait_for_replays_in_flight(std::chrono::hours(1));
  EXPECT_EQ(agent::replays_in_flight(), 0);
  hook.join();
}

TEST_F(MouseFilter, ReplayOfAnEarlierPressNeverActsOnALaterOne) {
  ASSERT_EQ(event(os::WM_LBUTTONDOWN), swallow);
  const agent::ClickPress first{L, agent::click_press_number()};
  ASSERT_EQ(event(os::WM_LBUTTONUP), swallow);
  ASSERT_EQ(event(os::WM_RBUTTONDOWN), swallow);
  const agent::ClickPress second{R, agent::click_press_number()};

  EXPECT_FALSE(agent::replay_click(first));
  EXPECT_EQ(agent::click_state(), held);
  EXPECT_TRUE(fake_os::snapshot().injected.empty());
  EXPECT_TRUE(agent::replay_click(second));
  EXPECT_EQ(fake_os::snapshot().injected, std::vector<std::uint8_t>{R});
}

// Timed cases. The replay thread's wait never ends early, so a replay is checked against a lower
// bound only: the time from just before the press to when the replay is seen. A press counts as
// short only when the release provably came before its replay could look, so a machine too slow
// to give a short press cannot make the case fail.
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> injected_within(std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (!fake_os::snapshot().injected.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fake_os::snapshot().injected;
}

TEST_F(MouseFilter, PressHeldPastHalfASecond_InjectsItsButtonOnceThenPassesMovesAndRelease) {
  const auto pressed = Clock::now();
  ASSERT_EQ(event(os::WM_RBUTTONDOWN), swallow);
  EXPECT_EQ(event(os::WM_MOUSEMOVE), swallow);
  EXPECT_EQ(injected_within(std::chrono::seconds(30)), std::vector<std::uint8_t>{R});
  const auto replayed_after = Clock::now() - pressed;
  EXPECT_GE(replayed_after, agent::kHoldDelay)
      << "replayed after "
      << std::chrono::duration_cast<std::chrono::milliseconds>(replayed_after).count() << " ms";
  EXPECT_EQ(replayed_press_comes_back(), pass);
  EXPECT_EQ(event(os::WM_MOUSEMOVE), pass);
  EXPECT_EQ(event(os::WM_RBUTTONUP), pass);
  EXPECT_EQ(agent::click_state(), idle);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(fake_os::snapshot().injected, std::vector<std::uint8_t>{R});
}

TEST_F(MouseFilter, PressReleasedBeforeHalfASecond_InjectsNothing) {
  const auto pressed = Clock::now();
  ASSERT_EQ(event(os::WM_LBUTTONDOWN), swallow);
  ASSERT_EQ(event(os::WM_LBUTTONUP), swallow);
  const auto held = Clock::now() - pressed;
  if (held >= agent::kHoldDelay) {
    GTEST_SKIP() << "the press took "
                 << std::chrono::duration_cast<std::chrono::milliseconds>(held).count()
                 << " ms: not a short press";
  }
  EXPECT_TRUE(injected_within(std::chrono::milliseconds(1500)).empty());
  EXPECT_EQ(agent::click_state(), idle);
}

}  // namespace
