// The system calls as state operations: what a power read or write finds, the System Sounds
// session of whichever endpoint is the default, the clip kept on screen, ShowCursor's counter and
// the lasting execution state.
#include <gtest/gtest.h>

#include <functional>

#include "simdesk/state_ops.h"

namespace {

using namespace simdesk;

struct ReadCase {
  const char* name;
  std::function<void(DeskState&)> arrange;
  const char* scheme;
  const char* subgroup;
  const char* setting;
  std::optional<std::uint32_t> ac;
  std::optional<std::uint32_t> dc;
  bool writable;  // the setting exists, whether or not it can be read
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskPowerRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SimdeskPowerRead, AnswersTheIndexOrFails) {
  const ReadCase& c = GetParam();
  DeskState state = default_state();
  c.arrange(state);
  EXPECT_EQ(power_read(state, c.scheme, c.subgroup, c.setting, Side::ac), c.ac);
  EXPECT_EQ(power_read(state, c.scheme, c.subgroup, c.setting, Side::dc), c.dc);
  // A write lands exactly where a read finds something (or would, but for an unreadable side).
  DeskState written = state;
  bool known = power_write(written, c.scheme, c.subgroup, c.setting, Side::dc, 9);
  EXPECT_EQ(known, c.writable);
  if (c.dc) {
    EXPECT_EQ(power_read(written, c.scheme, c.subgroup, c.setting, Side::dc), 9u);
  }
  if (c.ac) {
    EXPECT_EQ(power_read(written, c.scheme, c.subgroup, c.setting, Side::ac), c.ac);
  }
}

void nothing(DeskState&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskPowerRead,
    testing::Values(ReadCase{"PowerButton", nothing, kBalancedSchemeGuid, kSystemButtonSubgroup,
                             kPowerButtonGuid, 3u, 1u, true},
                    ReadCase{"SleepButton", nothing, kBalancedSchemeGuid, kSystemButtonSubgroup,
                             kSleepButtonGuid, 1u, 2u, true},
                    ReadCase{"Lid", nothing, kBalancedSchemeGuid, kSystemButtonSubgroup, kLidGuid,
                             2u, 3u, true},
                    ReadCase{"AcSideUnreadable",
                             [](DeskState& s) { s.schemes[0].settings[kLid].ac_unreadable = true; },
                             kBalancedSchemeGuid, kSystemButtonSubgroup, kLidGuid, std::nullopt, 3u,
                             true},
                    ReadCase{"BothSidesUnreadable",
                             [](DeskState& s) {
                               s.schemes[0].settings[kLid].ac_unreadable = true;
                               s.schemes[0].settings[kLid].dc_unreadable = true;
                             },
                             kBalancedSchemeGuid, kSystemButtonSubgroup, kLidGuid, std::nullopt,
                             std::nullopt, true},
                    ReadCase{"UnknownScheme", nothing, "{00000000-0000-0000-0000-000000000001}",
                             kSystemButtonSubgroup, kLidGuid, std::nullopt, std::nullopt, false},
                    ReadCase{"WrongSubgroup", nothing, kBalancedSchemeGuid, kLidGuid, kLidGuid,
                             std::nullopt, std::nullopt, false},
                    ReadCase{"SettingOutsideTheSubgroup", nothing, kBalancedSchemeGuid,
                             kSystemButtonSubgroup, kSystemButtonSubgroup, std::nullopt,
                             std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimdeskPowerScheme, OnlyAKnownSchemeCanBeMadeActive) {
  DeskState state = default_state();
  state.schemes.push_back(default_scheme(guid_for_name("saver"), "saver"));
  EXPECT_FALSE(power_set_active(state, "{00000000-0000-0000-0000-000000000001}"));
  EXPECT_EQ(state.active_scheme, kBalancedSchemeGuid);
  EXPECT_TRUE(power_set_active(state, guid_for_name("saver")));
  EXPECT_EQ(state.active_scheme, guid_for_name("saver"));
  EXPECT_NE(guid_for_name("saver"), guid_for_name("savers"));
}

struct MuteCase {
  const char* name;
  std::function<void(DeskState&)> arrange;
  std::optional<bool> before;  // what the read answers for "speakers"
};

void PrintTo(const MuteCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskSystemSoundsMute : public testing::TestWithParam<MuteCase> {};

TEST_P(SimdeskSystemSoundsMute, ReadsAndSetsTheNamedEndpointsSession) {
  DeskState state = default_state();
  GetParam().arrange(state);
  DeskState untouched = state;
  EXPECT_EQ(system_sounds_mute(state, "speakers"), GetParam().before);
  EXPECT_EQ(set_system_sounds_mute(state, "speakers", true), GetParam().before.has_value());
  if (!GetParam().before) {
    EXPECT_EQ(state, untouched);
    return;
  }
  EXPECT_EQ(system_sounds_mute(state, "speakers"), true);
  EXPECT_TRUE(set_system_sounds_mute(state, "speakers", false));
  EXPECT_EQ(system_sounds_mute(state, "speakers"), false);
  EXPECT_FALSE(state.endpoints[0].sessions[1].muted) << "only the System Sounds session";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskSystemSoundsMute,
    testing::Values(MuteCase{"Unmuted", nothing, false},
                    MuteCase{"AlreadyMuted",
                             [](DeskState& s) { s.endpoints[0].sessions[0].muted = true; }, true},
                    MuteCase{"NoEndpoint",
                             [](DeskState& s) {
                               s.endpoints.clear();
                               s.default_endpoint.reset();
                             },
                             std::nullopt},
                    MuteCase{"NoSystemSoundsSession",
                             [](DeskState& s) {
                               s.endpoints[0].sessions.erase(s.endpoints[0].sessions.begin());
                             },
                             std::nullopt},
                    MuteCase{"EndpointGone", [](DeskState& s) { s.endpoints[0].active = false; },
                             std::nullopt},
                    MuteCase{"NotTheDefaultAnyMore",
                             [](DeskState& s) {
                               s.endpoints.push_back(default_endpoint("headset"));
                               s.default_endpoint = "headset";
                             },
                             false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimdeskSystemSoundsMute, SettingOneEndpointLeavesTheDefaultOneAlone) {
  DeskState state = default_state();
  ASSERT_TRUE(set_system_sounds_mute(state, "speakers", true));
  state.endpoints.push_back(default_endpoint("headset"));
  state.default_endpoint = "headset";
  ASSERT_TRUE(set_system_sounds_mute(state, "speakers", false));
  EXPECT_FALSE(state.endpoints[0].sessions[0].muted);
  EXPECT_FALSE(find_system_sounds(state)->muted);
  EXPECT_EQ(find_system_sounds(state), &state.endpoints[1].sessions[0]);
}

struct ClipCase {
  ClipRect asked;
  ClipRect kept;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.asked.left << "," << c.asked.top << "," << c.asked.right << "," << c.asked.bottom;
}

class SimdeskCursorClip : public testing::TestWithParam<ClipCase> {};

TEST_P(SimdeskCursorClip, StaysOnTheScreen) {
  DeskState state = default_state();
  state.screen_width = 1366;
  state.screen_height = 768;
  clip_cursor(state, GetParam().asked);
  EXPECT_EQ(state.clip, GetParam().kept);
  clip_cursor(state, std::nullopt);
  EXPECT_EQ(state.clip, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimdeskCursorClip,
                         testing::Values(ClipCase{{683, 384, 684, 385}, {683, 384, 684, 385}},
                                         ClipCase{{-5, -5, 2000, 900}, {0, 0, 1366, 768}},
                                         ClipCase{{1400, 800, 1500, 900}, {1366, 768, 1366, 768}}));

// A second monitor right of the primary and partly above it.
struct MonitorClipCase {
  const char* name;
  ClipRect asked;
  ClipRect kept;
  Point pointer;  // from 960,540, where the cursor starts
};

void PrintTo(const MonitorClipCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskMonitorClip : public testing::TestWithParam<MonitorClipCase> {};

TEST_P(SimdeskMonitorClip, StaysInTheVirtualScreenAndTakesTheCursorIn) {
  DeskState state = default_state();
  state.other_monitors = {{1920, -200, 3200, 824}};
  clip_cursor(state, GetParam().asked);
  EXPECT_EQ(state.clip, GetParam().kept);
  EXPECT_EQ(state.pointer, GetParam().pointer);
  clip_cursor(state, std::nullopt);
  EXPECT_EQ(state.pointer, GetParam().pointer);  // a released clip moves nothing
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskMonitorClip,
    testing::Values(MonitorClipCase{"centre_pixel_of_the_second",
                                    {2560, 312, 2561, 313},
                                    {2560, 312, 2561, 313},
                                    {2560, 312}},
                    MonitorClipCase{"beyond_every_monitor",
                                    {3000, -500, 4000, 2000},
                                    {3000, -200, 3200, 1080},
                                    {3000, 540}},
                    MonitorClipCase{
                        "on_the_primary", {0, 0, 100, 100}, {0, 0, 100, 100}, {99, 99}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimdeskMonitors, ForegroundMonitorIsTheOneNamedOrNone) {
  DeskState state = default_state();
  state.other_monitors = {{1920, 0, 3200, 1024}};
  EXPECT_EQ(foreground_monitor(state), (ClipRect{0, 0, 1920, 1080}));
  state.foreground_monitor = 1;
  EXPECT_EQ(foreground_monitor(state), (ClipRect{1920, 0, 3200, 1024}));
  state.foreground_monitor = 2;
  EXPECT_EQ(foreground_monitor(state), std::nullopt);
  state.foreground_monitor.reset();
  EXPECT_EQ(foreground_monitor(state), std::nullopt);
}

TEST(SimdeskShowCursor, CountsLikeWindowsAndShowsWhileNotNegative) {
  DeskState state = default_state();
  EXPECT_EQ(show_cursor(state, false), -1);
  EXPECT_EQ(show_cursor(state, false), -2);
  EXPECT_EQ(show_cursor(state, true), -1);
  EXPECT_EQ(show_cursor(state, true), 0);
  EXPECT_EQ(show_cursor(state, true), 1);
}

TEST(SimdeskExecutionState, OnlyContinuousCallsLastAndEachAnswersTheStateBefore) {
  DeskState state = default_state();
  EXPECT_EQ(set_execution_state(state, 0x80000003), 0u);
  EXPECT_EQ(set_execution_state(state, 0x00000002), 0x80000003u);  // a one-off reset
  EXPECT_EQ(state.execution_state, 0x80000003u);
  EXPECT_EQ(set_execution_state(state, 0x80000000), 0x80000003u);
  EXPECT_EQ(state.execution_state, 0x80000000u);
}

}  // namespace
