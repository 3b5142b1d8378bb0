// The window-system model: events sent over the socket run through the hooks on the installing
// thread, in order, and are answered only once delivered; hot keys become WM_HOTKEY for their
// thread (once per hold with MOD_NOREPEAT); injected input comes back through the mouse hook with
// its flag; a session change reaches only a window registered for it; WM_QUIT ends get_message;
// a thread's end takes its hooks, hot keys and window with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "message_loop.h"
#include "reply_print.h"
#include "simdesk/client.h"
#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "temp_dir.h"

namespace {

using namespace simdesk;
using simdesk_test::LoopSetup;
using simdesk_test::MessageLoop;
using simdesk_test::recorder;
using simdesk_test::Seen;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kPlayPause = 0xB3;

class SimdeskDesktop : public testing::Test {
 protected:
  void SetUp() override { simdesk_test::clear_recorder(); }

  Reply send(const std::string& words) {
    std::string error;
    auto event = parse_event_line(words, error);
    EXPECT_TRUE(event) << error;
    SendResult result = send_event(dir_.path(), event.value_or(InputEvent{}));
    EXPECT_TRUE(result.reply) << words << ": " << result.error;
    return result.reply.value_or(Reply{});
  }

  std::vector<Seen> hook_calls() {
    std::lock_guard<std::mutex> hold(recorder().mutex);
    return recorder().hooks;
  }

  std::vector<Seen> window_calls() {
    std::lock_guard<std::mutex> hold(recorder().mutex);
    return recorder().window_calls;
  }

  void swallow(std::vector<std::uint32_t> vks, std::vector<std::uint32_t> mouse_messages) {
    std::lock_guard<std::mutex> hold(recorder().mutex);
    recorder().swallowed_vks = std::move(vks);
    recorder().swallowed_mouse = std::move(mouse_messages);
  }

  Lines delivered() { return read_delivered(dir_.path()); }

  simdesk_test::TempDir dir_;
  Desktop desktop_{dir_.path()};
};

struct InputCase {
  const char* event;
  Outcome outcome;
  Seen seen;  // thread filled in by the test
};

TEST_F(SimdeskDesktop, EventsRunThroughTheHooksOnTheInstallingThreadInOrder) {
  swallow({65}, {0x201, 0x20A});
  MessageLoop loop(desktop_, LoopSetup{});
  const std::vector<InputCase> cases = {
      {"key 65 down", Outcome::swallowed, {.message = 0x100, .vk = 65}},
      {"key 66 down", Outcome::passed, {.message = 0x100, .vk = 66}},
      {"key 18 down sys", Outcome::passed, {.message = 0x104, .vk = 18}},
      {"key 18 up sys", Outcome::passed, {.message = 0x105, .vk = 18}},
      {"mouse left down", Outcome::swallowed, {.message = 0x201}},
      {"mouse left down injected", Outcome::swallowed, {.message = 0x201, .injected = true}},
      {"mouse move", Outcome::passed, {.message = 0x200}},
      {"mouse wheel", Outcome::swallowed, {.message = 0x20A}},
      {"mouse x2 up", Outcome::passed, {.message = 0x20C}},
      {"mouse right double", Outcome::passed, {.message = 0x206}},
  };
  Lines expected_delivered;
  std::vector<Seen> expected_seen;
  for (const InputCase& c : cases) {
    Reply reply = send(c.event);
    EXPECT_EQ(reply.outcome, c.outcome) << c.event;
    EXPECT_TRUE(reply.hooked) << c.event;
    if (c.outcome == Outcome::passed) expected_delivered.push_back(c.event);
    // The answer comes only once the delivered log has been written.
    EXPECT_EQ(delivered(), expected_delivered) << c.event;
    Seen seen = c.seen;
    seen.thread = loop.thread_id();
    expected_seen.push_back(seen);
  }
  EXPECT_EQ(hook_calls(), expected_seen);
}

TEST_F(SimdeskDesktop, WithoutAHookInputGoesStraightToTheApplication) {
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / kSocketFile));
  EXPECT_EQ(send("key 65 down"), (Reply{.outcome = Outcome::passed, .hooked = false}));
  {
    MessageLoop mouse_only(desktop_, LoopSetup{.keyboard_hook = false});
    swallow({65}, {0x200});
    EXPECT_EQ(send("key 65 up"), (Reply{.outcome = Outcome::passed, .hooked = false}));
    EXPECT_EQ(send("mouse move").outcome, Outcome::swallowed);
  }
  EXPECT_EQ(delivered(), (Lines{"key 65 down", "key 65 up"}));
  EXPECT_EQ(hook_calls().size(), 1u);
}

struct HotKeyCase {
  const char* name;
  std::uint32_t modifiers;
  Lines events;
  std::vector<Outcome> outcomes;
  int messages;  // WM_HOTKEY messages the registering thread gets
};

void PrintTo(const HotKeyCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskHotKeys : public SimdeskDesktop, public testing::WithParamInterface<HotKeyCase> {};

TEST_P(SimdeskHotKeys, PassedHotKeyGoesToTheRegisteringThreadAsWmHotkey) {
  const HotKeyCase& c = GetParam();
  // The hot key belongs to a thread other than the hook's, so the message must find its owner.
  MessageLoop owner(
      desktop_, LoopSetup{.keyboard_hook = false,
                          .mouse_hook = false,
                          .hotkeys = {{.id = 1003, .modifiers = c.modifiers, .vk = kPlayPause}}});
  MessageLoop hooks(desktop_, LoopSetup{});
  for (std::size_t i = 0; i < c.events.size(); ++i) {
    EXPECT_EQ(send(c.events[i]).outcome, c.outcomes[i]) << c.events[i];
  }
  owner.sync();
  hooks.sync();
  EXPECT_TRUE(hooks.messages().empty());
  std::vector<ThreadMessage> got = owner.messages();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(c.messages));
  for (const ThreadMessage& m : got) {
    EXPECT_EQ(m.message, kWmHotkey);
    EXPECT_EQ(m.wparam, 1003u);
    EXPECT_EQ(m.lparam, static_cast<std::int64_t>(kPlayPause) << 16);
    EXPECT_EQ(m.window, nullptr);
  }
  Lines hotkey_lines;
  for (const std::string& line : delivered()) {
    if (line.starts_with("hotkey")) hotkey_lines.push_back(line);
  }
  EXPECT_EQ(hotkey_lines, Lines(c.messages, "hotkey 1003 179"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskHotKeys,
    testing::Values(HotKeyCase{"NoRepeatOncePerHold",
                               0x4000,
                               {"key 179 down", "key 179 down", "key 179 down", "key 179 up",
                                "key 179 down"},
                               {Outcome::hotkey, Outcome::hotkey_repeat, Outcome::hotkey_repeat,
                                Outcome::passed, Outcome::hotkey},
                               2},
                    HotKeyCase{"RepeatingEveryPress",
                               0,
                               {"key 179 down", "key 179 down", "key 179 up"},
                               {Outcome::hotkey, Outcome::hotkey, Outcome::passed},
                               2},
                    HotKeyCase{"VolumeKeysAreNotHotKeys",
                               0x4000,
                               {"key 175 down", "key 175 up", "key 174 down"},
                               {Outcome::passed, Outcome::passed, Outcome::passed},
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimdeskDesktop, SwallowedHotKeyGivesNoWmHotkey) {
  swallow({kPlayPause}, {});
  MessageLoop loop(desktop_,
                   LoopSetup{.hotkeys = {{.id = 1003, .modifiers = 0x4000, .vk = kPlayPause}}});
  EXPECT_EQ(send("key 179 down").outcome, Outcome::swallowed);
  loop.sync();
  EXPECT_TRUE(loop.messages().empty());
  EXPECT_TRUE(delivered().empty());
}

TEST_F(SimdeskDesktop, InjectedInputComesBackThroughTheMouseHookWithItsFlag) {
  swallow({}, {0x201});
  MessageLoop loop(desktop_, LoopSetup{});
  EXPECT_EQ(send("mouse left down").outcome, Outcome::swallowed);
  std::thread replay([this] {
    desktop_.inject(
        InputEvent{.device = Device::mouse, .action = Action::down, .button = Button::right});
  });
  replay.join();
  loop.sync();
  EXPECT_EQ(hook_calls(),
            (std::vector<Seen>{{.thread = loop.thread_id(), .message = 0x201},
                               {.thread = loop.thread_id(), .message = 0x204, .injected = true}}));
  EXPECT_EQ(delivered(), Lines{"mouse right down injected"});
}

struct SessionCase {
  const char* name;
  bool window;
  bool notify;
  bool unregister_first;
  const char* event;
  Outcome outcome;
  std::uint64_t code;  // reaches the window procedure when the outcome is window
};

void PrintTo(const SessionCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskSession : public SimdeskDesktop, public testing::WithParamInterface<SessionCase> {};

TEST_P(SimdeskSession, ReachesOnlyAWindowRegisteredForNotifications) {
  const SessionCase& c = GetParam();
  // With the hooks installed the listener is there, so the desktop itself decides.
  MessageLoop loop(desktop_, LoopSetup{.window = c.window, .notify = c.notify});
  if (c.unregister_first) {
    std::thread([&] { desktop_.unregister_session_notification(loop.window()); }).join();
  }
  EXPECT_EQ(send(c.event).outcome, c.outcome);
  // The window procedure has run before the answer.
  std::vector<Seen> expected;
  if (c.outcome == Outcome::window) {
    expected.push_back(
        Seen{.thread = loop.thread_id(), .message = kWmWtsSessionChange, .wparam = c.code});
  }
  EXPECT_EQ(window_calls(), expected);
  EXPECT_EQ(delivered(),
            c.outcome == Outcome::window ? Lines{"session " + std::to_string(c.code)} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SimdeskSession,
                         testing::Values(SessionCase{"LockToRegisteredWindow", true, true, false,
                                                     "session lock", Outcome::window, 7},
                                         SessionCase{"UnlockToRegisteredWindow", true, true, false,
                                                     "session unlock", Outcome::window, 8},
                                         SessionCase{"LogonToRegisteredWindow", true, true, false,
                                                     "session logon", Outcome::window, 5},
                                         SessionCase{"WindowWithoutRegistration", true, false,
                                                     false, "session lock", Outcome::no_window, 0},
                                         SessionCase{"RegistrationWithdrawn", true, true, true,
                                                     "session lock", Outcome::no_window, 0},
                                         SessionCase{"NoWindowAtAll", false, false, false,
                                                     "session lock", Outcome::no_window, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The end of the session reaches top-level windows alone: WM_QUERYENDSESSION, then
// WM_ENDSESSION with wParam TRUE once it has been handled. A message-only window never hears it,
// registered for session changes or not.
struct SessionEndCase {
  const char* name;
  LoopSetup setup;
  Outcome outcome;
  std::vector<std::uint32_t> messages;  // what the window procedure saw, in order
};

void PrintTo(const SessionEndCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskSessionEnd : public SimdeskDesktop,
                          public testing::WithParamInterface<SessionEndCase> {};

TEST_P(SimdeskSessionEnd, ReachesTopLevelWindowsQueryFirst) {
  const SessionEndCase& c = GetParam();
  MessageLoop loop(desktop_, c.setup);
  EXPECT_EQ(send("session end").outcome, c.outcome);
  std::vector<Seen> expected;
  for (std::uint32_t message : c.messages)
    expected.push_back(Seen{.thread = loop.thread_id(),
                            .message = message,
                            .wparam = message == kWmEndSession ? 1u : 0u});
  EXPECT_EQ(window_calls(), expected);
  EXPECT_EQ(delivered(), c.outcome == Outcome::window ? Lines{"session end"} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskSessionEnd,
    testing::Values(SessionEndCase{"TopLevelWindow",
                                   {.window = true, .notify = false, .top_level = true},
                                   Outcome::window,
                                   {kWmQueryEndSession, kWmEndSession}},
                    SessionEndCase{"MessageOnlyWindowRegisteredForSessionChanges",
                                   {.window = true, .notify = true, .top_level = false},
                                   Outcome::no_window,
                                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimdeskDesktop, PostedQuitEndsGetMessageAfterTheMessagesBeforeIt) {
  MessageLoop loop(desktop_, LoopSetup{.keyboard_hook = false, .mouse_hook = false});
  EXPECT_TRUE(desktop_.post(loop.thread_id(), {0x8005, 1, 2, nullptr}));
  EXPECT_TRUE(desktop_.post(loop.thread_id(), {kWmQuit, 0, 0, nullptr}));
  EXPECT_EQ(loop.join(), 0);
  std::vector<ThreadMessage> got = loop.messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, 0x8005u);
  EXPECT_FALSE(desktop_.post(loop.thread_id(), {kWmQuit, 0, 0, nullptr}));  // the thread is gone
}

TEST_F(SimdeskDesktop, AnEndedThreadTakesItsHooksHotKeysAndWindowWithIt) {
  {
    MessageLoop loop(desktop_,
                     LoopSetup{.hotkeys = {{.id = 1003, .modifiers = 0x4000, .vk = kPlayPause}},
                               .window = true,
                               .notify = true});
    swallow({65}, {});
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / kSocketFile));
    EXPECT_EQ(send("key 65 down").outcome, Outcome::swallowed);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / kSocketFile));
  EXPECT_EQ(query_status(dir_.path()), std::nullopt);
  EXPECT_EQ(send("key 65 up"), (Reply{.outcome = Outcome::passed, .hooked = false}));
  EXPECT_EQ(send("key 179 down").outcome, Outcome::passed);
  EXPECT_EQ(send("session lock").outcome, Outcome::no_window);
  // The same hot key can be registered again by a new thread.
  MessageLoop next(desktop_, LoopSetup{.keyboard_hook = false, .mouse_hook = false});
  std::thread([&] { EXPECT_TRUE(desktop_.register_hotkey(1003, 0x4000, kPlayPause)); }).join();
}

TEST_F(SimdeskDesktop, StatusNamesTheHookThreadHotKeysAndWindows) {
  MessageLoop loop(desktop_, LoopSetup{.hotkeys = {{.id = 1000, .modifiers = 0x4000, .vk = 0xAD}},
                                       .window = true,
                                       .notify = true});
  auto status = query_status(dir_.path());
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["keyboard_hook"], loop.thread_id());
  EXPECT_EQ((*status)["mouse_hook"], loop.thread_id());
  EXPECT_EQ((*status)["hotkeys"],
            nlohmann::json::parse(R"([{"id":1000,"modifiers":16384,"vk":173,"thread":)" +
                                  std::to_string(loop.thread_id()) + "}]"));
  EXPECT_EQ((*status)["windows"][0]["notify"], true);
  EXPECT_TRUE(wait_hooks(dir_.path(), std::chrono::seconds(5)));
}

}  // namespace
