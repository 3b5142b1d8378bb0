// Hot-key routing after the hooks: which presses become WM_HOTKEY, the once-per-hold rule of
// MOD_NOREPEAT, held modifiers, and RegisterHotKey's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "simdesk/hotkeys.h"

namespace {

using simdesk::HotKey;
using simdesk::HotKeyTable;
using simdesk::KeyboardState;
using simdesk::KeyRoute;
using simdesk::kModAlt;
using simdesk::kModNoRepeat;

constexpr std::uint32_t kPlayPause = 0xB3;
constexpr std::uint32_t kAlt = 0xA4;

struct Step {
  std::uint32_t vk;
  bool down;
  KeyRoute::Kind expected;
};

struct RouteCase {
  const char* name;
  std::uint32_t modifiers;
  std::vector<Step> steps;
};

void PrintTo(const RouteCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskHotKeyRouting : public testing::TestWithParam<RouteCase> {};

TEST_P(SimdeskHotKeyRouting, RoutesEachTransition) {
  HotKeyTable table;
  ASSERT_TRUE(table.add(
      HotKey{.id = 1003, .modifiers = GetParam().modifiers, .vk = kPlayPause, .thread = 7}));
  KeyboardState keys;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    KeyRoute route = simdesk::route_key(table, keys, step.vk, step.down);
    EXPECT_EQ(route.kind, step.expected) << "step " << index;
    if (route.kind != KeyRoute::to_application) {
      EXPECT_EQ(route.hotkey.id, 1003) << "step " << index;
    }
    ++index;
  }
}

constexpr auto app = KeyRoute::to_application;
constexpr auto hot = KeyRoute::to_hotkey;
constexpr auto quiet = KeyRoute::quiet_repeat;

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskHotKeyRouting,
    testing::Values(
        RouteCase{"NoRepeatGivesOneMessagePerHold",
                  kModNoRepeat,
                  {{kPlayPause, true, hot},
                   {kPlayPause, true, quiet},
                   {kPlayPause, true, quiet},
                   {kPlayPause, false, app},
                   {kPlayPause, true, hot}}},
        RouteCase{"WithoutNoRepeatEveryRepeatIsAMessage",
                  0,
                  {{kPlayPause, true, hot}, {kPlayPause, true, hot}, {kPlayPause, false, app}}},
        RouteCase{"OtherKeysReachTheApplication",
                  kModNoRepeat,
                  {{0xAF, true, app}, {0xAE, true, app}, {65, true, app}, {65, false, app}}},
        RouteCase{"HeldModifierMakesItAnotherKeyCombination",
                  kModNoRepeat,
                  {{kAlt, true, app},
                   {kPlayPause, true, app},
                   {kPlayPause, false, app},
                   {kAlt, false, app},
                   {kPlayPause, true, hot}}},
        RouteCase{"AltCombinationNeedsTheAltKeyDown",
                  kModAlt,
                  {{kPlayPause, true, app},
                   {kPlayPause, false, app},
                   {kAlt, true, app},
                   {kPlayPause, true, hot},
                   {kPlayPause, true, hot}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimdeskHotKeyTable, RefusesATakenKeyOrADuplicateIdAndUnregistersPerThread) {
  HotKeyTable table;
  EXPECT_TRUE(table.add(HotKey{.id = 1000, .modifiers = kModNoRepeat, .vk = 0xAD, .thread = 1}));
  // The same key and modifiers (MOD_NOREPEAT aside) belong to someone already.
  EXPECT_FALSE(table.add(HotKey{.id = 5, .modifiers = 0, .vk = 0xAD, .thread = 2}));
  EXPECT_FALSE(table.add(HotKey{.id = 1000, .modifiers = 0, .vk = 0xB0, .thread = 1}));
  EXPECT_TRUE(table.add(HotKey{.id = 1000, .modifiers = 0, .vk = 0xB0, .thread = 2}));
  EXPECT_TRUE(table.add(HotKey{.id = 1001, .modifiers = kModAlt, .vk = 0xAD, .thread = 1}));
  EXPECT_FALSE(table.remove(3, 1000));
  EXPECT_TRUE(table.remove(2, 1000));
  EXPECT_FALSE(table.remove(2, 1000));
  table.remove_thread(1);
  EXPECT_TRUE(table.all().empty());
}

}  // namespace
