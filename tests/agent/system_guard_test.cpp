#include "agent/system_guard.h"

#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_os.h"

namespace {

using agent::Setting;
using Calls = std::vector<std::string>;

template <Setting setting>
void change() {
  agent::change_setting(setting);
}

template <Setting setting>
void restore() {
  agent::restore_setting(setting);
}

class Guard : public testing::Test {
 protected:
  Guard() { clear_saved(); }
  ~Guard() override { clear_saved(); }

  // Puts back whatever an earlier test left changed, on a desk of its own, and forgets what
  // could not go back there: taking up an empty journal leaves nothing kept.
  static void clear_saved() {
    fake_os::reset();
    agent::restore_changed_settings();
    agent::take_up_journal({});
  }

  // Starts with the given desk and forgets the calls of the set-up step.
  static void start(fake_os::Desk desk, void (*step)()) {
    fake_os::reset(std::move(desk));
    step();
  }

  static Calls calls_of(void (*step)()) {
    fake_os::Desk desk = fake_os::snapshot();
    desk.calls.clear();
    fake_os::reset(desk);
    step();
    return fake_os::snapshot().calls;
  }

  static fake_os::PowerCell cell(const std::string& key) { return fake_os::snapshot().power[key]; }
};

TEST_F(Guard, PowerActionsAreZeroedDuringTheLockAndWrittenBackAfter) {
  start(fake_os::desk_with_power(), change<Setting::power>);
  for (const char* key : {"balanced/power", "balanced/sleep", "balanced/lid"})
    EXPECT_EQ(cell(key), (fake_os::PowerCell{0, 0})) << key;
  EXPECT_EQ(fake_os::snapshot().calls.back(), "set_active_scheme balanced");

  EXPECT_EQ(calls_of(restore<Setting::power>),
            (Calls{"write_ac balanced/power buttons 3", "write_dc balanced/power buttons 1",
                   "write_ac balanced/sleep buttons 1", "write_dc balanced/sleep buttons 1",
                   "write_ac balanced/lid buttons 1", "write_dc balanced/lid buttons 2",
                   "set_active_scheme balanced"}));
  EXPECT_EQ(calls_of(restore<Setting::power>), Calls{});  // put back once only
}

TEST_F(Guard, NoActiveSchemeTouchesNoPowerSetting) {
  fake_os::Desk desk = fake_os::desk_with_power();
  desk.active_scheme = std::nullopt;
  start(desk, change<Setting::power>);
  EXPECT_EQ(fake_os::snapshot().calls, Calls{"power_get_active_scheme"});
  EXPECT_FALSE(agent::saved_settings().power.has_value());
  EXPECT_EQ(calls_of(restore<Setting::power>), Calls{});
}

TEST_F(Guard, UnreadableSettingIsLeftAloneAndTheOthersRestored) {
  fake_os::Desk desk = fake_os::desk_with_power();
  desk.power["balanced/lid"].dc = std::nullopt;
  start(desk, change<Setting::power>);
  EXPECT_EQ(cell("balanced/lid").ac, 1u);
  EXPECT_EQ(cell("balanced/power"), (fake_os::PowerCell{0, 0}));
  EXPECT_EQ(calls_of(restore<Setting::power>),
            (Calls{"write_ac balanced/power buttons 3", "write_dc balanced/power buttons 1",
                   "write_ac balanced/sleep buttons 1", "write_dc balanced/sleep buttons 1",
                   "set_active_scheme balanced"}));
}

TEST_F(Guard, SettingOutsideTheDefinedActionsIsLeftAloneLikeOneNotRead) {
  fake_os::Desk desk = fake_os::desk_with_power();
  desk.power["balanced/sleep"].ac = 5;
  start(desk, change<Setting::power>);
  EXPECT_EQ(cell("balanced/sleep"), (fake_os::PowerCell{5, 1}));
  EXPECT_EQ(cell("balanced/lid"), (fake_os::PowerCell{0, 0}));
  EXPECT_EQ(agent::saved_settings().power->sleep_button, std::nullopt);
}

TEST_F(Guard, SchemeSwitchedDuringTheLockIsSwitchedBack) {
  start(fake_os::desk_with_power(), change<Setting::power>);
  os::power_set_active_scheme(fake_os::kSaver);
  restore<Setting::power>();
  const fake_os::Desk after = fake_os::snapshot();
  EXPECT_EQ(after.active_scheme, fake_os::kBalanced);
  EXPECT_EQ(after.power.at("balanced/power"), (fake_os::PowerCell{3, 1}));
  EXPECT_EQ(after.power.at("saver/power"), (fake_os::PowerCell{1, 1}));
}

// The System Sounds mute goes back to the endpoint it was saved from, whichever is the default
// then; an endpoint gone since keeps its mute for later and no other is touched.
struct MuteCase {
  const char* name;
  fake_os::Desk before;
  std::function<void(fake_os::Desk&)> during;
  Calls restore_calls;
  std::map<std::string, bool> after;
  std::vector<agent::SavedMute> kept = {};
};

void PrintTo(const MuteCase& c, std::ostream* out) {
  *out << c.name;
}

class Mute : public Guard, public testing::WithParamInterface<MuteCase> {};

TEST_P(Mute, PutsBackTheSavedMuteStateOnItsOwnEndpoint) {
  const MuteCase& c = GetParam();
  start(c.before, change<Setting::mute>);
  if (!c.before.system_sounds.empty()) {
    EXPECT_TRUE(fake_os::snapshot().system_sounds.at("speakers"));
  }
  fake_os::Desk during = fake_os::snapshot();
  if (c.during) c.during(during);
  fake_os::reset(during);
  EXPECT_EQ(calls_of(restore<Setting::mute>), c.restore_calls);
  EXPECT_EQ(fake_os::snapshot().system_sounds, c.after);
  EXPECT_EQ(agent::saved_settings().kept.mute, c.kept);
  // Put back once: a second restore only looks again at what is kept.
  const Calls looked_again = {"com_initialize", "get_system_sounds_mute speakers",
                              "com_uninitialize"};
  EXPECT_EQ(calls_of(restore<Setting::mute>), c.kept.empty() ? Calls{} : looked_again);
}

fake_os::Desk muted_desk() {
  fake_os::Desk desk;
  desk.system_sounds["speakers"] = true;
  return desk;
}

void headset_becomes_the_default(fake_os::Desk& desk) {
  desk.system_sounds["headset"] = true;
  desk.default_endpoint = "headset";
}

void speakers_unplugged(fake_os::Desk& desk) {
  desk.system_sounds.erase("speakers");
  headset_becomes_the_default(desk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mute,
    testing::Values(
        MuteCase{"unmuted",
                 {},
                 {},
                 {"com_initialize", "set_system_sounds_mute speakers false", "com_uninitialize"},
                 {{"speakers", false}}},
        MuteCase{"already_muted",
                 muted_desk(),
                 {},
                 {"com_initialize", "set_system_sounds_mute speakers true", "com_uninitialize"},
                 {{"speakers", true}}},
        MuteCase{"no_audio", fake_os::desk_without_audio(), {}, {}, {}},
        MuteCase{"default_changed_during_the_lock",
                 {},
                 headset_becomes_the_default,
                 {"com_initialize", "set_system_sounds_mute speakers false", "com_uninitialize"},
                 {{"speakers", false}, {"headset", true}}},
        MuteCase{"saved_endpoint_gone",
                 {},
                 speakers_unplugged,
                 {"com_initialize", "set_system_sounds_mute speakers false", "com_uninitialize"},
                 {{"headset", true}},
                 {{"speakers", false}}}),
    [](const testing::TestParamInfo<MuteCase>& info) { return std::string(info.param.name); });

TEST_F(Guard, BeepIsTurnedOffAndPutBackAsItWas) {
  for (bool before : {true, false}) {
    fake_os::Desk desk;
    desk.beep = before;
    start(desk, change<Setting::beep>);
    EXPECT_FALSE(fake_os::snapshot().beep);
    EXPECT_EQ(agent::saved_settings().beep, before);
    EXPECT_EQ(calls_of(restore<Setting::beep>), Calls{before ? "set_beep true" : "set_beep false"});
    EXPECT_EQ(calls_of(restore<Setting::beep>), Calls{});
  }
}

TEST_F(Guard, BeepThatCannotBeReadIsLeftAsItIsAndNotSaved) {
  for (bool before : {true, false}) {
    fake_os::Desk desk;
    desk.beep = before;
    desk.beep_read_fails = true;
    start(desk, change<Setting::beep>);
    EXPECT_EQ(fake_os::snapshot().calls, Calls{"get_beep"});
    EXPECT_EQ(fake_os::snapshot().beep, before);
    EXPECT_EQ(agent::saved_settings().beep, std::nullopt);
    EXPECT_EQ(calls_of(restore<Setting::beep>), Calls{});
  }
}

// The primary screen's size, and the monitor that shows the foreground window (none: there is
// no foreground window).
struct ClipCase {
  const char* name;
  std::int32_t width, height;
  std::optional<os::Rect> foreground;
  const char* clip;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.name;
}

class Cursor : public Guard, public testing::WithParamInterface<ClipCase> {};

TEST_P(Cursor, ClipsToTheCentrePixelOfTheForegroundMonitorAndHides) {
  fake_os::Desk desk;
  desk.width = GetParam().width;
  desk.height = GetParam().height;
  desk.foreground_monitor = GetParam().foreground;
  start(desk, change<Setting::cursor>);
  EXPECT_EQ(fake_os::snapshot().calls,
            (Calls{"foreground_monitor", GetParam().clip, "show_cursor false"}));
  EXPECT_EQ(calls_of(restore<Setting::cursor>), (Calls{"clip_cursor_none", "show_cursor true"}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Cursor,
    testing::Values(
        ClipCase{"primary_1920", 1920, 1080, std::nullopt, "clip_cursor 960 540 961 541"},
        ClipCase{"primary_1366", 1366, 768, std::nullopt, "clip_cursor 683 384 684 385"},
        ClipCase{"primary_odd", 1023, 767, std::nullopt, "clip_cursor 511 383 512 384"},
        ClipCase{"foreground_on_primary", 1920, 1080, os::Rect{0, 0, 1920, 1080},
                 "clip_cursor 960 540 961 541"},
        ClipCase{"foreground_right_of_primary", 1920, 1080, os::Rect{1920, 0, 3200, 1024},
                 "clip_cursor 2560 512 2561 513"},
        ClipCase{"foreground_left_above_primary", 1920, 1080, os::Rect{-1280, -200, 0, 824},
                 "clip_cursor -640 312 -639 313"}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(Guard, ExecutionStateAsksForAndReleasesWakefulness) {
  start({}, change<Setting::awake>);
  EXPECT_EQ(fake_os::snapshot().calls, Calls{"set_thread_execution_state 80000003"});
  EXPECT_EQ(calls_of(restore<Setting::awake>), Calls{"set_thread_execution_state 80000000"});
}

TEST_F(Guard, RestoreAfterFatalPutsBackOnlyWhatWasChanged) {
  fake_os::reset(fake_os::desk_with_power());
  change<Setting::awake>();
  change<Setting::power>();
  change<Setting::mute>();
  change<Setting::cursor>();
  EXPECT_EQ(calls_of(agent::restore_changed_settings),
            (Calls{"clip_cursor_none", "show_cursor true", "com_initialize",
                   "set_system_sounds_mute speakers false", "com_uninitialize",
                   "set_thread_execution_state 80000000", "write_ac balanced/power buttons 3",
                   "write_dc balanced/power buttons 1", "write_ac balanced/sleep buttons 1",
                   "write_dc balanced/sleep buttons 1", "write_ac balanced/lid buttons 1",
                   "write_dc balanced/lid buttons 2", "set_active_scheme balanced",
                   "remove_settings_journal"}));
  EXPECT_EQ(calls_of(agent::restore_changed_settings), Calls{});
}

}  // namespace
