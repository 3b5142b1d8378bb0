// The agent's simdesk backend (os_simdesk.cpp) under stand-in hook and window procedures: each
// os.h call answers from the desktop's state, fails where an arranged fault or Windows would,
// logs itself with its arguments, and the message calls carry the agent's procedures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "agent/input_hooks.h"
#include "agent/os.h"
#include "agent/session_watch.h"
#include "reply_print.h"
#include "simdesk/client.h"
#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "simdesk/state_ops.h"
#include "simdesk/store.h"
#include "simdesk/unique_fd.h"
#include "temp_dir.h"

namespace {

struct ProcCall {
  const char* proc;
  std::int32_t n_code;
  std::uint64_t w_param;
  std::uint32_t vk;
  bool injected;
  std::uint64_t extra_info = 0;
  friend bool operator==(const ProcCall&, const ProcCall&) = default;
};

std::mutex calls_mutex;
std::vector<ProcCall> proc_calls;

void record(const ProcCall& call) {
  std::lock_guard<std::mutex> hold(calls_mutex);
  proc_calls.push_back(call);
}

std::vector<ProcCall> take_proc_calls() {
  std::lock_guard<std::mutex> hold(calls_mutex);
  return std::exchange(proc_calls, {});
}

}  // namespace

// Stand-ins for the agent's procedures: keys 65 and mouse moves are swallowed, the rest passes;
// the window answers 42 for a session lock and leaves everything else to the default procedure.
namespace agent {

HookVerdict keyboard_hook_proc(std::int32_t n_code, std::uint64_t w_param,
                               std::uint32_t vk) noexcept {
  record({"keyboard", n_code, w_param, vk, false});
  return vk == 65 ? HookVerdict::swallow : HookVerdict::pass;
}

HookVerdict mouse_hook_proc(std::int32_t n_code, std::uint64_t w_param, bool injected,
                            std::uint64_t extra_info) noexcept {
  record({"mouse", n_code, w_param, 0, injected, extra_info});
  return w_param == os::WM_MOUSEMOVE ? HookVerdict::swallow : HookVerdict::pass;
}

std::optional<std::int64_t> session_window_proc(std::uint32_t message,
                                                std::uint64_t w_param) noexcept {
  record({"window", 0, w_param, message, false});
  if (message == os::WM_WTSSESSION_CHANGE && w_param == os::WTS_SESSION_LOCK) return 42;
  return std::nullopt;
}

}  // namespace agent

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using simdesk::DeskState;

constexpr os::Guid kBalanced{
    0x381B4222, 0xF694, 0x41F0, {0x96, 0x85, 0xFF, 0x5B, 0xB2, 0x60, 0xDF, 0x2E}};

// One desktop directory for the whole program: the backend resolves it once, at its first call.
const std::filesystem::path& desk() {
  static simdesk_test::TempDir dir;
  static bool named = (::setenv("SPARVEL_SIMDESK", dir.path().c_str(), 1), true);
  (void)named;
  return dir.path();
}

// Temporary files left in the desktop's directory.
std::vector<std::string> temporary_files() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(desk())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

class SimdeskOsBackend : public testing::Test {
 protected:
  void SetUp() override {
    simdesk::save_state(desk(), simdesk::default_state());
    simdesk::clear_logs(desk());
    take_proc_calls();
  }

  static void arrange(const std::function<void(DeskState&)>& change) {
    simdesk::update_state(desk(), change);
  }
  static DeskState state() { return simdesk::load_state(desk()); }
  static std::vector<json> calls() { return simdesk::read_calls(desk()); }
  static simdesk::Reply send(const std::string& words) {
    std::string error;
    auto result = simdesk::send_event(desk(), *simdesk::parse_event_line(words, error));
    return result.reply.value_or(simdesk::Reply{.outcome = simdesk::Outcome::no_window});
  }
};

TEST_F(SimdeskOsBackend, PowerCallsWorkOnTheActiveSchemeAndLogTheirGuids) {
  arrange([](DeskState& s) { s.schemes[0].settings["lid"].dc_unreadable = true; });
  std::optional<os::Guid> scheme = os::power_get_active_scheme();
  ASSERT_EQ(scheme, kBalanced);
  EXPECT_EQ(
      os::power_read_ac(*scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, os::GUID_POWERBUTTON_ACTION), 3u);
  EXPECT_EQ(
      os::power_read_dc(*scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, os::GUID_SLEEPBUTTON_ACTION), 2u);
  EXPECT_EQ(os::power_read_dc(*scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, os::GUID_LIDCLOSE_ACTION),
            std::nullopt);
  os::power_write_dc(*scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, os::GUID_LIDCLOSE_ACTION, 0);
  os::power_write_ac(*scheme, os::GUID_SYSTEM_BUTTON_SUBGROUP, os::GUID_POWERBUTTON_ACTION, 0);
  EXPECT_EQ(state().schemes[0].settings["power_button"], (simdesk::PowerValue{.ac = 0, .dc = 1}));
  EXPECT_EQ(state().schemes[0].settings["lid"].dc, 0u);
  const std::vector<json> log = calls();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0]["call"], "power_get_active_scheme");
  EXPECT_EQ(log[0]["result"], simdesk::kBalancedSchemeGuid);
  EXPECT_EQ(log[3]["args"], json({simdesk::kBalancedSchemeGuid, simdesk::kSystemButtonSubgroup,
                                  simdesk::kLidGuid}));
  EXPECT_EQ(log[3]["result"], "failed");
  EXPECT_EQ(log[5]["call"], "power_write_ac");
  EXPECT_EQ(log[5]["args"], json({simdesk::kBalancedSchemeGuid, simdesk::kSystemButtonSubgroup,
                                  simdesk::kPowerButtonGuid, 0}));
  arrange([](DeskState& s) { s.active_scheme.reset(); });
  EXPECT_EQ(os::power_get_active_scheme(), std::nullopt);
}

TEST_F(SimdeskOsBackend, SystemSoundsMuteNeedsComOnTheCallingThread) {
  EXPECT_EQ(os::default_audio_endpoint(), std::nullopt);
  EXPECT_EQ(os::get_system_sounds_mute("speakers"), std::nullopt);
  EXPECT_FALSE(os::set_system_sounds_mute("speakers", true));
  os::com_initialize();
  std::thread([] { EXPECT_FALSE(os::set_system_sounds_mute("speakers", true)); }).join();
  EXPECT_EQ(os::default_audio_endpoint(), "speakers");
  EXPECT_EQ(os::get_system_sounds_mute("speakers"), false);
  EXPECT_TRUE(os::set_system_sounds_mute("speakers", true));
  EXPECT_EQ(os::get_system_sounds_mute("speakers"), true);
  EXPECT_EQ(os::get_system_sounds_mute("headset"), std::nullopt);
  EXPECT_FALSE(os::set_system_sounds_mute("headset", false));
  os::com_uninitialize();
  EXPECT_FALSE(os::set_system_sounds_mute("speakers", false));
  DeskState after = state();
  EXPECT_TRUE(simdesk::find_system_sounds(after)->muted);
  EXPECT_EQ(calls().back()["args"], json({"speakers", false}));
}

TEST_F(SimdeskOsBackend, DefaultEndpointIsTheNameOfOneThatExists) {
  os::com_initialize();
  arrange([](DeskState& s) { s.default_endpoint = "gone"; });
  EXPECT_EQ(os::default_audio_endpoint(), std::nullopt);
  arrange([](DeskState& s) {
    s.endpoints.push_back(simdesk::default_endpoint("headset"));
    s.default_endpoint = "headset";
  });
  EXPECT_EQ(os::default_audio_endpoint(), "headset");
  os::com_uninitialize();
}

TEST_F(SimdeskOsBackend, SettingsJournalIsAFileInTheDesktopsDirectoryReplacedWhole) {
  const fs::path journal = desk() / "settings-journal.json";
  EXPECT_EQ(os::settings_journal_location(), journal.string());
  EXPECT_EQ(os::read_settings_journal(64).state, os::JournalFile::State::absent);
  EXPECT_EQ(os::write_settings_journal("{\"beep\":true}"), std::nullopt);
  EXPECT_EQ(os::write_settings_journal("{\"beep\":false}"), std::nullopt);
  const os::JournalFile read = os::read_settings_journal(14);
  EXPECT_EQ(read.state, os::JournalFile::State::read);
  EXPECT_EQ(read.text, "{\"beep\":false}");
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  const os::JournalFile too_large = os::read_settings_journal(13);
  EXPECT_EQ(too_large.state, os::JournalFile::State::too_large);
  EXPECT_EQ(too_large.text, "");

  // Set aside under the name given, never over a file that is there.
  const fs::path first = desk() / "settings-journal.unusable.1.json";
  EXPECT_EQ(os::move_settings_journal_aside(first.filename().string()), first.string());
  EXPECT_EQ(os::read_settings_journal(64).state, os::JournalFile::State::absent);
  EXPECT_EQ(os::move_settings_journal_aside("settings-journal.unusable.2.json"), std::nullopt);
  EXPECT_EQ(os::write_settings_journal("{}"), std::nullopt);
  EXPECT_EQ(os::move_settings_journal_aside(first.filename().string()), std::nullopt);
  EXPECT_EQ(os::read_settings_journal(64).text, "{}");
  EXPECT_EQ(os::set_aside_journal_names("settings-journal.unusable."),
            std::vector<std::string>{first.filename().string()});
  std::ifstream aside(first);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{\"beep\":false}");
  aside.close();
  os::remove_set_aside_journal(first.filename().string());
  EXPECT_FALSE(fs::exists(first));
  os::remove_settings_journal();
  EXPECT_FALSE(fs::exists(journal));

  // A write that fails names the file that failed and leaves no temporary file.
  fs::create_directory(journal);
  const std::optional<std::string> error = os::write_settings_journal("{}");
  ASSERT_TRUE(error);
  const std::string temporary = (desk() / "settings-journal.json.tmp.").string();
  EXPECT_EQ(error->rfind("cannot rename " + temporary, 0), 0u) << *error;
  EXPECT_TRUE(error->ends_with(" to " + journal.string() + ": Is a directory")) << *error;
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  fs::remove(journal);
}

// Whatever is at the journal's name that is not a regular file is never opened for reading, and
// discarding it removes it (a directory with what is in it), never what a link points at.
TEST_F(SimdeskOsBackend, AJournalThatIsNoRegularFileIsNotReadAndCanBeDiscarded) {
  const fs::path journal = desk() / "settings-journal.json";
  simdesk_test::TempDir outside;
  const fs::path target = outside.path() / "target";
  std::ofstream(target) << "{\"beep\":false}";
  const std::vector<std::pair<const char*, std::function<void()>>> plants = {
      {"link", [&] { fs::create_symlink(target, journal); }},
      {"link to a device", [&] { fs::create_symlink("/dev/zero", journal); }},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }},
      {"directory", [&] {
         fs::create_directory(journal);
         std::ofstream(journal / "inside") << "x";
       }}};
  for (const auto& [name, plant] : plants) {
    SCOPED_TRACE(name);
    plant();
    EXPECT_EQ(os::read_settings_journal(64).state, os::JournalFile::State::not_regular);
    EXPECT_TRUE(os::discard_settings_journal());
    EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
  }
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"beep\":false}");
}

// The hold is flock on the journal's folder: whoever else locks the folder has it. The holder's
// record is the lock file beside the journal while the hold lasts.
TEST_F(SimdeskOsBackend, SettingsJournalHoldIsAnExclusiveFlockOnTheFolderWithItsRecord) {
  using Outcome = os::HoldTry::Outcome;
  const fs::path lock_file = desk() / "settings-journal.lock";
  const auto other_holder = [&] {
    return simdesk::UniqueFd(::open(desk().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  };
  EXPECT_EQ(os::try_take_settings_journal_hold("first").outcome, Outcome::taken);
  EXPECT_EQ(os::read_journal_holder(), "first");
  {
    simdesk::UniqueFd other = other_holder();
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  }
  os::release_settings_journal_hold();
  EXPECT_FALSE(fs::exists(lock_file));
  EXPECT_EQ(os::read_journal_holder(), std::nullopt);
  simdesk::UniqueFd other = other_holder();
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  const os::HoldTry held = os::try_take_settings_journal_hold("second");
  EXPECT_EQ(held.outcome, Outcome::held_elsewhere);
  other.reset();
  // A directory at the record's name is removed for the record.
  fs::create_directory(lock_file);
  std::ofstream(lock_file / "inside") << "x";
  const os::HoldTry taken = os::try_take_settings_journal_hold("third");
  EXPECT_EQ(taken.outcome, Outcome::taken);
  EXPECT_EQ(taken.error, "");
  EXPECT_EQ(os::read_journal_holder(), "third");
  os::release_settings_journal_hold();
}

// A process is known by its id and start time: a child that has ended is not found, and one is
// ended only when both still match.
TEST_F(SimdeskOsBackend, ProcessesAreKnownByIdAndStartTimeAndEndedOnlyWhenBothMatch) {
  const std::optional<os::ProcessMark> self = os::current_process_mark();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, static_cast<std::uint32_t>(::getpid()));
  const std::optional<os::ProcessNow> now = os::look_up_process(self->pid);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->started, self->started);
  EXPECT_EQ(now->parent, static_cast<std::uint32_t>(::getppid()));
  EXPECT_EQ(os::parent_process_mark()->pid, static_cast<std::uint32_t>(::getppid()));

  const pid_t child = ::fork();
  if (child == 0) {
    for (;;) ::pause();
  }
  const std::optional<os::ProcessNow> child_now = os::look_up_process(child);
  ASSERT_TRUE(child_now);
  const os::ProcessMark mark{static_cast<std::uint32_t>(child), child_now->started};
  EXPECT_FALSE(os::end_process({mark.pid, mark.started + 1}));
  EXPECT_TRUE(os::look_up_process(child));
  EXPECT_TRUE(os::end_process(mark));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(os::look_up_process(child), std::nullopt);
}

struct FaultCase {
  const char* name;
  std::function<void(DeskState&)> arrange;
  std::function<bool()> call;  // answers whether the call took effect
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskOsFaults : public SimdeskOsBackend, public testing::WithParamInterface<FaultCase> {};

// Each arranged fault makes its call fail, and only that call; run on a thread of its own, so
// that whatever it registered goes when the thread ends.
TEST_P(SimdeskOsFaults, ArrangedFaultMakesTheCallFail) {
  bool without = false;
  bool with = true;
  std::thread([&] { without = GetParam().call(); }).join();
  arrange(GetParam().arrange);
  std::thread([&] { with = GetParam().call(); }).join();
  EXPECT_TRUE(without);
  EXPECT_FALSE(with);
}

// A class stays registered until the process ends, so each try registers a class of its own.
bool window_with_notification() {
  static int tries = 0;
  std::string name = "SimdeskTestClass" + std::to_string(++tries);
  std::u16string class_name(name.begin(), name.end());
  os::register_session_window_class(class_name);
  os::WindowHandle window = os::create_session_window(class_name);
  os::register_session_notification(window);
  bool notified = window != nullptr && simdesk::query_status(desk()).has_value();
  if (window != nullptr) {
    os::unregister_session_notification(window);
    os::destroy_window(window);
  }
  return notified;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskOsFaults,
    testing::Values(
        FaultCase{"KeyboardHook", [](DeskState& s) { s.faults.insert("keyboard-hook"); },
                  [] {
                    const bool answered = os::install_keyboard_hook();
                    const bool installed =
                        simdesk::query_status(desk()).value_or(
                            json{{"keyboard_hook", nullptr}})["keyboard_hook"] != nullptr;
                    EXPECT_EQ(answered, installed);
                    return installed;
                  }},
        FaultCase{"MouseHook", [](DeskState& s) { s.faults.insert("mouse-hook"); },
                  [] {
                    const bool answered = os::install_mouse_hook();
                    const bool installed = simdesk::query_status(desk()).value_or(json{
                                               {"mouse_hook", nullptr}})["mouse_hook"] != nullptr;
                    EXPECT_EQ(answered, installed);
                    return installed;
                  }},
        FaultCase{"WindowClass", [](DeskState& s) { s.faults.insert("window-class"); },
                  window_with_notification},
        FaultCase{"CreateWindow", [](DeskState& s) { s.faults.insert("create-window"); },
                  window_with_notification},
        FaultCase{"SessionNotification",
                  [](DeskState& s) { s.faults.insert("session-notification"); },
                  window_with_notification},
        FaultCase{"TakenHotKey", [](DeskState& s) { s.taken_hotkeys.insert(0xB3); },
                  [] {
                    os::register_hotkey(1003, os::MOD_NOREPEAT, 0xB3);
                    return simdesk::read_calls(desk()).back()["result"] == true;
                  }},
        FaultCase{"BeepRead", [](DeskState& s) { s.faults.insert("beep-read"); },
                  [] { return os::get_beep().has_value(); }},
        FaultCase{"PowerWrite", [](DeskState& s) { s.faults.insert("power-write"); },
                  [] {
                    // Another value each time, so that a write that took effect shows.
                    const auto lid = [] {
                      return simdesk::load_state(desk()).schemes[0].settings["lid"].dc;
                    };
                    const std::uint32_t other = lid() == 1 ? 2 : 1;
                    const bool answered =
                        os::power_write_dc(kBalanced, os::GUID_SYSTEM_BUTTON_SUBGROUP,
                                           os::GUID_LIDCLOSE_ACTION, other);
                    EXPECT_EQ(answered, lid() == other);
                    return answered;
                  }},
        FaultCase{"GoneEndpoint", [](DeskState& s) { s.endpoints[0].active = false; },
                  [] {
                    os::com_initialize();
                    const bool answered = os::set_system_sounds_mute("speakers", true) &&
                                          os::default_audio_endpoint().has_value();
                    os::com_uninitialize();
                    return answered;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The agent's hook thread, reduced to the calls it makes: hooks, a hot key, the session window,
// then the message loop, discarding WM_HOTKEY as the agent does.
class HookThread {
 public:
  HookThread() {
    thread_ = std::thread([this] {
      os::install_keyboard_hook();
      os::install_mouse_hook();
      os::register_hotkey(1003, os::MOD_NOREPEAT, 0xB3);
      os::register_session_window_class(agent::kSessionWindowClass);
      os::WindowHandle window = os::create_session_window(agent::kSessionWindowClass);
      os::register_session_notification(window);
      id_promise_.set_value(os::current_thread_id());
      os::Message message;
      while ((result_ = os::get_message(message)) > 0) {
        if (message.message == os::WM_HOTKEY) {
          ++hotkeys_;
          continue;
        }
        os::translate_and_dispatch(message);
      }
      os::unregister_session_notification(window);
      os::destroy_window(window);
      os::unregister_hotkey(1003);
    });
    id_ = id_promise_.get_future().get();
  }
  ~HookThread() {
    if (thread_.joinable()) stop();
  }
  std::uint32_t id() const { return id_; }
  int stop() {
    os::post_quit(id_);
    thread_.join();
    return result_;
  }
  int hotkeys() const { return hotkeys_; }

 private:
  std::promise<std::uint32_t> id_promise_;
  std::uint32_t id_ = 0;
  int result_ = 1;
  int hotkeys_ = 0;
  std::thread thread_;
};

TEST_F(SimdeskOsBackend, HookProceduresRunWithTheWindowsArgumentsAndPostQuitEndsTheLoop) {
  HookThread hooks;
  EXPECT_EQ(send("key 65 down").outcome, simdesk::Outcome::swallowed);
  EXPECT_EQ(send("key 66 up sys").outcome, simdesk::Outcome::passed);
  EXPECT_EQ(send("mouse move").outcome, simdesk::Outcome::swallowed);
  EXPECT_EQ(send("mouse x1 down").outcome, simdesk::Outcome::passed);
  EXPECT_EQ(send("key 179 down").outcome, simdesk::Outcome::hotkey);
  EXPECT_EQ(send("session unlock").outcome, simdesk::Outcome::window);
  EXPECT_EQ(send("session lock").outcome, simdesk::Outcome::window);
  std::vector<ProcCall> expected = {{"keyboard", 0, os::WM_KEYDOWN, 65, false},
                                    {"keyboard", 0, os::WM_SYSKEYUP, 66, false},
                                    {"mouse", 0, os::WM_MOUSEMOVE, 0, false},
                                    {"mouse", 0, os::WM_XBUTTONDOWN, 0, false},
                                    {"keyboard", 0, os::WM_KEYDOWN, 0xB3, false},
                                    {"window", 0, 8, os::WM_WTSSESSION_CHANGE, false},
                                    {"window", 0, 7, os::WM_WTSSESSION_CHANGE, false}};
  EXPECT_EQ(take_proc_calls(), expected);
  EXPECT_EQ(hooks.stop(), 0);
  EXPECT_EQ(hooks.hotkeys(), 1);
  // With the thread gone so are its hooks, hot key and window.
  EXPECT_EQ(send("key 65 down"), (simdesk::Reply{.outcome = simdesk::Outcome::passed}));
  EXPECT_EQ(send("session lock").outcome, simdesk::Outcome::no_window);
  EXPECT_TRUE(take_proc_calls().empty());
}

TEST_F(SimdeskOsBackend, SentButtonDownComesBackThroughTheMouseHookAsInjectedWithItsExtraInfo) {
  HookThread hooks;
  EXPECT_TRUE(os::send_mouse_button_down(1, 0x53505256'00000007));
  EXPECT_TRUE(os::send_mouse_button_down(0, 0));
  ASSERT_TRUE(simdesk::wait_delivered(desk(), 2, std::chrono::seconds(10)));
  EXPECT_EQ(simdesk::read_delivered(desk()),
            (std::vector<std::string>{"mouse right down injected", "mouse left down injected"}));
  EXPECT_EQ(take_proc_calls(),
            (std::vector<ProcCall>{{"mouse", 0, os::WM_RBUTTONDOWN, 0, true, 0x53505256'00000007},
                                   {"mouse", 0, os::WM_LBUTTONDOWN, 0, true, 0}}));
}

TEST_F(SimdeskOsBackend, PostQuitToAThreadWithoutQueueIsRefused) {
  os::post_quit(1);
  EXPECT_EQ(calls().back()["result"], false);
}

TEST_F(SimdeskOsBackend, AfterInitProcessABrokenPipeIsAFailedWriteNotTheEnd) {
  os::init_process();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  EXPECT_EQ(::write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
}

}  // namespace
