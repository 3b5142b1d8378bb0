#include "fake_os.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <utility>

#include "agent/input_hooks.h"
#include "agent/session_watch.h"
#include "common/fatal.h"

namespace fake_os {

namespace {

struct World {
  std::mutex mutex;
  std::condition_variable changed;
  Desk desk;
  std::deque<os::Message> queue;
  bool in_loop = false;
};

World& world() {
  static World instance;
  return instance;
}

int window_token;

struct Hex {
  std::uint32_t value;
};

std::ostream& operator<<(std::ostream& out, Hex hex) {
  return out << std::hex << hex.value << std::dec;
}

// Joins the parts with single blanks.
template <class... Parts>
std::string line(const Parts&... parts) {
  std::ostringstream out;
  out << std::boolalpha;
  const char* separator = "";
  ((out << separator << parts, separator = " "), ...);
  return out.str();
}

void record(const std::string& call) {
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.calls.push_back(call);
}

std::string key_of(const os::Guid& scheme, const os::Guid& setting) {
  return name_of(scheme) + "/" + name_of(setting);
}

}  // namespace

std::string name_of(const os::Guid& guid) {
  if (guid == kBalanced) return "balanced";
  if (guid == kSaver) return "saver";
  if (guid == os::GUID_POWERBUTTON_ACTION) return "power";
  if (guid == os::GUID_SLEEPBUTTON_ACTION) return "sleep";
  if (guid == os::GUID_LIDCLOSE_ACTION) return "lid";
  if (guid == os::GUID_SYSTEM_BUTTON_SUBGROUP) return "buttons";
  return line(Hex{guid.data1});
}

void reset(Desk desk) {
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk = std::move(desk);
  world().queue.clear();
  world().in_loop = false;
}

Desk snapshot() {
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk;
}

void change(const std::function<void(Desk&)>& how) {
  std::lock_guard<std::mutex> hold(world().mutex);
  how(world().desk);
}

void post(const os::Message& message) {
  std::lock_guard<std::mutex> hold(world().mutex);
  world().queue.push_back(message);
  world().changed.notify_all();
}

void wait_for_message_loop() {
  std::unique_lock<std::mutex> hold(world().mutex);
  world().changed.wait(hold, [] { return world().in_loop; });
}

Desk desk_with_power() {
  Desk desk;
  desk.power["balanced/power"] = {3, 1};
  desk.power["balanced/sleep"] = {1, 1};
  desk.power["balanced/lid"] = {1, 2};
  desk.power["saver/power"] = {1, 1};
  return desk;
}

Desk desk_without_audio() {
  Desk desk;
  desk.system_sounds.clear();
  desk.default_endpoint.clear();
  return desk;
}

}  // namespace fake_os

namespace os {

using fake_os::Hex;
using fake_os::line;
using fake_os::record;
using fake_os::world;

void init_process() {
  record("init_process");
}

std::uint32_t current_thread_id() {
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.thread_id;
}

void raise_thread_priority() {
  record("raise_thread_priority");
}

bool install_keyboard_hook() {
  record("install_keyboard_hook");
  std::lock_guard<std::mutex> hold(world().mutex);
  return !world().desk.keyboard_hook_fails;
}
bool install_mouse_hook() {
  record("install_mouse_hook");
  std::lock_guard<std::mutex> hold(world().mutex);
  return !world().desk.mouse_hook_fails;
}

void register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk) {
  record(line("register_hotkey", id, Hex{modifiers}, Hex{vk}));
}
void unregister_hotkey(int id) {
  record(line("unregister_hotkey", id));
}

void register_session_window_class(const std::u16string& class_name) {
  record("register_class " + std::string(class_name.begin(), class_name.end()));
}

WindowHandle create_session_window(const std::u16string& class_name) {
  record("create_window " + std::string(class_name.begin(), class_name.end()));
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.window_fails ? nullptr : &fake_os::window_token;
}

WindowHandle create_message_window(const std::u16string& class_name) {
  record("create_message_window " + std::string(class_name.begin(), class_name.end()));
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.window_fails ? nullptr : &fake_os::window_token;
}
void register_session_notification(WindowHandle) {
  record("register_session_notification");
}
void unregister_session_notification(WindowHandle) {
  record("unregister_session_notification");
}
void destroy_window(WindowHandle) {
  record("destroy_window");
}

std::int64_t default_window_proc(WindowHandle, std::uint32_t message, std::uint64_t, std::int64_t) {
  record(line("default_window_proc", Hex{message}));
  return -7;
}

int get_message(Message& out) {
  std::unique_lock<std::mutex> hold(world().mutex);
  world().in_loop = true;
  world().changed.notify_all();
  world().changed.wait(hold, [] { return !world().queue.empty(); });
  out = world().queue.front();
  world().queue.pop_front();
  return out.message == WM_QUIT ? 0 : 1;
}

void translate_and_dispatch(const Message& message) {
  record(line("dispatch", Hex{message.message}));
  if (message.window == nullptr) return;
  const auto answer = agent::session_window_proc(message.message, message.wparam);
  if (!answer) default_window_proc(message.window, message.message, message.wparam, message.lparam);
}

void post_quit(std::uint32_t thread_id) {
  record(line("post_quit", thread_id));
  fake_os::post(Message{WM_QUIT, 0, 0, nullptr});
}

std::optional<Guid> power_get_active_scheme() {
  record("power_get_active_scheme");
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.active_scheme;
}

std::optional<std::uint32_t> power_read_ac(const Guid& scheme, const Guid&, const Guid& setting) {
  record("read_ac " + fake_os::key_of(scheme, setting));
  std::lock_guard<std::mutex> hold(world().mutex);
  const auto cell = world().desk.power.find(fake_os::key_of(scheme, setting));
  return cell == world().desk.power.end() ? std::nullopt : cell->second.ac;
}

std::optional<std::uint32_t> power_read_dc(const Guid& scheme, const Guid&, const Guid& setting) {
  record("read_dc " + fake_os::key_of(scheme, setting));
  std::lock_guard<std::mutex> hold(world().mutex);
  const auto cell = world().desk.power.find(fake_os::key_of(scheme, setting));
  return cell == world().desk.power.end() ? std::nullopt : cell->second.dc;
}

bool power_write_ac(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index) {
  record(line("write_ac", fake_os::key_of(scheme, setting), fake_os::name_of(subgroup), index));
  std::lock_guard<std::mutex> hold(world().mutex);
  if (world().desk.power_writes_refused) return false;
  world().desk.power[fake_os::key_of(scheme, setting)].ac = index;
  return true;
}

bool power_write_dc(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index) {
  record(line("write_dc", fake_os::key_of(scheme, setting), fake_os::name_of(subgroup), index));
  std::lock_guard<std::mutex> hold(world().mutex);
  if (world().desk.power_writes_refused) return false;
  world().desk.power[fake_os::key_of(scheme, setting)].dc = index;
  return true;
}

bool power_set_active_scheme(const Guid& scheme) {
  record("set_active_scheme " + fake_os::name_of(scheme));
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.active_scheme = scheme;
  return true;
}

void com_initialize() {
  record("com_initialize");
}
void com_uninitialize() {
  record("com_uninitialize");
}

std::optional<std::string> default_audio_endpoint() {
  record("default_audio_endpoint");
  std::lock_guard<std::mutex> hold(world().mutex);
  if (world().desk.default_endpoint.empty()) return std::nullopt;
  return world().desk.default_endpoint;
}

std::optional<bool> get_system_sounds_mute(const std::string& endpoint) {
  record(line("get_system_sounds_mute", endpoint));
  std::lock_guard<std::mutex> hold(world().mutex);
  const auto found = world().desk.system_sounds.find(endpoint);
  if (found == world().desk.system_sounds.end()) return std::nullopt;
  return found->second;
}

bool set_system_sounds_mute(const std::string& endpoint, bool mute) {
  record(line("set_system_sounds_mute", endpoint, mute));
  std::lock_guard<std::mutex> hold(world().mutex);
  const auto found = world().desk.system_sounds.find(endpoint);
  if (found == world().desk.system_sounds.end()) return false;
  found->second = mute;
  return true;
}

std::optional<bool> get_beep() {
  record("get_beep");
  std::lock_guard<std::mutex> hold(world().mutex);
  if (world().desk.beep_read_fails) return std::nullopt;
  return world().desk.beep;
}

bool set_beep(bool on) {
  record(line("set_beep", on));
  std::lock_guard<std::mutex> hold(world().mutex);
  if (world().desk.beep_write_refused) return false;
  world().desk.beep = on;
  return true;
}

std::optional<Rect> foreground_monitor() {
  record("foreground_monitor");
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.foreground_monitor;
}

std::int32_t screen_width() {
  std::lock_guard<std::mutex> hold(world().mutex);
  if (world().desk.screen_metrics_fatal) common::fatal("screen metrics unavailable");
  return world().desk.width;
}

std::int32_t screen_height() {
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.height;
}

void clip_cursor(const Rect& rect) {
  record(line("clip_cursor", rect.left, rect.top, rect.right, rect.bottom));
}
void clip_cursor_none() {
  record("clip_cursor_none");
}
void show_cursor(bool show) {
  record(line("show_cursor", show));
}

void set_thread_execution_state(std::uint32_t flags) {
  record(line("set_thread_execution_state", Hex{flags}));
}

HoldTry try_take_settings_journal_hold(std::string_view holder_record) {
  record("try_take_settings_journal_hold");
  std::lock_guard<std::mutex> hold(world().mutex);
  fake_os::Desk& desk = world().desk;
  if (desk.hold_fails) return {HoldTry::Outcome::failed, "cannot open /fake/settings-journal.lock"};
  if (desk.hold_busy_tries > 0) {
    --desk.hold_busy_tries;
    return {HoldTry::Outcome::held_elsewhere, {}};
  }
  desk.hold_taken = true;
  desk.hold_record = holder_record;
  return {HoldTry::Outcome::taken, {}};
}

std::optional<std::string> read_journal_holder() {
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.holder_record;
}

std::string settings_journal_hold_location() {
  return "/fake/settings-journal.lock";
}

std::optional<ProcessMark> current_process_mark() {
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.self;
}

std::optional<ProcessMark> parent_process_mark() {
  std::lock_guard<std::mutex> hold(world().mutex);
  return world().desk.parent;
}

std::optional<ProcessNow> look_up_process(std::uint32_t pid) {
  std::lock_guard<std::mutex> hold(world().mutex);
  const auto found = world().desk.processes.find(pid);
  if (found == world().desk.processes.end()) return std::nullopt;
  return found->second;
}

bool end_process(const ProcessMark& process) {
  record(line("end_process", process.pid));
  std::lock_guard<std::mutex> hold(world().mutex);
  fake_os::Desk& desk = world().desk;
  const auto found = desk.processes.find(process.pid);
  if (found == desk.processes.end() || found->second.started != process.started) return false;
  desk.processes.erase(found);
  desk.ended.push_back(process);
  desk.hold_busy_tries = 0;
  desk.holder_record.reset();
  return true;
}

void release_settings_journal_hold() {
  record("release_settings_journal_hold");
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.hold_taken = false;
}

std::string settings_journal_location() {
  return "/fake/settings-journal.json";
}

JournalFile read_settings_journal(std::size_t limit) {
  record("read_settings_journal");
  std::lock_guard<std::mutex> hold(world().mutex);
  fake_os::Desk& desk = world().desk;
  if (!desk.journal) return {};
  if (desk.journal_not_regular) return {JournalFile::State::not_regular, {}};
  if (desk.journal_unreadable_reads > 0) {
    --desk.journal_unreadable_reads;
    return {JournalFile::State::unreadable, "Permission denied"};
  }
  if (desk.journal->size() > limit) return {JournalFile::State::too_large, {}};
  return {JournalFile::State::read, *desk.journal};
}

std::optional<std::string> write_settings_journal(std::string_view text) {
  record("write_settings_journal");
  std::lock_guard<std::mutex> hold(world().mutex);
  std::optional<int>& left = world().desk.journal_writes_that_work;
  if (left && (*left)-- <= 0)
    return std::string("cannot write /fake/settings-journal.json.tmp: No space left on device");
  world().desk.journal = std::string(text);
  return std::nullopt;
}

void remove_settings_journal() {
  record("remove_settings_journal");
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.journal.reset();
}

std::vector<std::string> set_aside_journal_names(std::string_view prefix) {
  record("set_aside_journal_names");
  std::lock_guard<std::mutex> hold(world().mutex);
  std::vector<std::string> names;
  for (const auto& [name, text] : world().desk.journals_aside)
    if (name.starts_with(prefix)) names.push_back(name);
  return names;
}

std::optional<std::string> move_settings_journal_aside(std::string_view name) {
  record(line("move_settings_journal_aside", name));
  std::lock_guard<std::mutex> hold(world().mutex);
  fake_os::Desk& desk = world().desk;
  if (!desk.journal || desk.journal_immovable ||
      !desk.journals_aside.emplace(name, *desk.journal).second)
    return std::nullopt;
  desk.journal.reset();
  return "/fake/" + std::string(name);
}

bool discard_settings_journal() {
  record("discard_settings_journal");
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.journal.reset();
  return true;
}

bool rename_set_aside_journal(std::string_view from, std::string_view to) {
  record(line("rename_set_aside_journal", from, to));
  std::lock_guard<std::mutex> hold(world().mutex);
  std::map<std::string, std::string>& aside = world().desk.journals_aside;
  const auto found = aside.find(std::string(from));
  if (found == aside.end() || aside.contains(std::string(to))) return false;
  std::string text = std::move(found->second);
  aside.erase(found);
  aside.emplace(std::string(to), std::move(text));
  return true;
}

void remove_set_aside_journal(std::string_view name) {
  record(line("remove_set_aside_journal", name));
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.journals_aside.erase(std::string(name));
}

bool send_mouse_button_down(std::uint8_t button, std::uint64_t extra_info) {
  record(line("send_mouse_button_down", int{button}, Hex{static_cast<std::uint32_t>(extra_info)}));
  std::lock_guard<std::mutex> hold(world().mutex);
  world().desk.injected.push_back(button);
  world().desk.injected_extra_info.push_back(extra_info);
  return !world().desk.send_input_fails;
}

}  // namespace os
