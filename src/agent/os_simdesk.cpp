// The agent's operating system on Linux: every function of os.h mapped to the stand-in desktop.
// Window-system calls go to the process's simdesk::Desktop (hooks, hot keys, windows, message
// queues); system settings are read from and written to the desktop's state file; every call that
// touches the system is appended to the desktop's calls log, with its arguments and its answer.
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "agent/input_hooks.h"
#include "agent/os.h"
#include "agent/session_watch.h"
#include "simdesk/desktop.h"
#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "simdesk/state_ops.h"
#include "simdesk/store.h"

namespace os {
namespace {

using nlohmann::json;

simdesk::Desktop& desktop() {
  static simdesk::Desktop instance(simdesk::desk_dir());
  return instance;
}

const std::filesystem::path& dir() {
  return desktop().dir();
}

// CoInitializeEx / CoUninitialize pairs of the calling thread.
thread_local int com_depth = 0;

void log_call(const char* name, json args, json result = json()) {
  json record{{"call", name}, {"args", std::move(args)}, {"thread", simdesk::current_thread_id()}};
  if (!result.is_null()) record["result"] = std::move(result);
  simdesk::log_call(dir(), record);
}

std::string guid_text(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

std::optional<Guid> guid_from(const std::string& text) {
  Guid g{};
  unsigned d2 = 0, d3 = 0;
  std::array<unsigned, 8> d4{};
  int n = std::sscanf(text.c_str(), "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", &g.data1, &d2, &d3,
                      &d4[0], &d4[1], &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]);
  if (n != 11) return std::nullopt;
  g.data2 = static_cast<std::uint16_t>(d2);
  g.data3 = static_cast<std::uint16_t>(d3);
  for (std::size_t i = 0; i < d4.size(); ++i) g.data4[i] = static_cast<std::uint8_t>(d4[i]);
  return g;
}

bool fault(const char* name) {
  return simdesk::load_state(dir()).faults.contains(name);
}

// Stands for a system call that never comes back: only the end of the process ends the wait.
[[noreturn]] void hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

simdesk::Verdict keyboard_trampoline(std::uint32_t message, std::uint32_t vk) {
  return agent::keyboard_hook_proc(0, message, vk) == agent::HookVerdict::swallow
             ? simdesk::Verdict::swallow
             : simdesk::Verdict::pass;
}

simdesk::Verdict mouse_trampoline(std::uint32_t message, bool injected, std::uint64_t extra_info) {
  return agent::mouse_hook_proc(0, message, injected, extra_info) == agent::HookVerdict::swallow
             ? simdesk::Verdict::swallow
             : simdesk::Verdict::pass;
}

std::int64_t session_trampoline(void* window, std::uint32_t message, std::uint64_t wparam,
                                std::int64_t lparam) {
  if (auto answer = agent::session_window_proc(message, wparam)) return *answer;
  return default_window_proc(window, message, wparam, lparam);
}

std::uint64_t handle_number(WindowHandle window) {
  return reinterpret_cast<std::uintptr_t>(window);
}

std::optional<std::uint32_t> power_read(const char* name, const Guid& scheme, const Guid& subgroup,
                                        const Guid& setting, simdesk::Side side) {
  auto value = simdesk::power_read(simdesk::load_state(dir()), guid_text(scheme),
                                   guid_text(subgroup), guid_text(setting), side);
  log_call(name, {guid_text(scheme), guid_text(subgroup), guid_text(setting)},
           value ? json(*value) : json("failed"));
  return value;
}

bool power_write(const char* name, const Guid& scheme, const Guid& subgroup, const Guid& setting,
                 std::uint32_t index, simdesk::Side side) {
  bool done = false;
  simdesk::update_state(dir(), [&](simdesk::DeskState& state) {
    done = !state.faults.contains("power-write") &&
           simdesk::power_write(state, guid_text(scheme), guid_text(subgroup), guid_text(setting),
                                side, index);
  });
  log_call(name, {guid_text(scheme), guid_text(subgroup), guid_text(setting), index}, done);
  return done;
}

}  // namespace

void init_process() {
  // A closed pipe on Windows is a failed write; here it would be a fatal SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

std::uint32_t current_thread_id() {
  return simdesk::current_thread_id();
}

// Recorded only: the stand-in's hooks have no time limit, and raising a thread's priority on
// Linux needs a privilege the agent does not have.
void raise_thread_priority() {
  log_call("raise_thread_priority", json::array());
}

bool install_keyboard_hook() {
  const bool fails = fault("keyboard-hook");
  if (!fails) desktop().install_keyboard_hook(keyboard_trampoline);
  log_call("install_keyboard_hook", json::array(), !fails);
  return !fails;
}

bool install_mouse_hook() {
  const bool fails = fault("mouse-hook");
  if (!fails) desktop().install_mouse_hook(mouse_trampoline);
  log_call("install_mouse_hook", json::array(), !fails);
  return !fails;
}

void register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk) {
  bool taken = simdesk::load_state(dir()).taken_hotkeys.contains(vk);
  bool done = !taken && desktop().register_hotkey(id, modifiers, vk);
  log_call("register_hotkey", {id, modifiers, vk}, done);
}

void unregister_hotkey(int id) {
  log_call("unregister_hotkey", {id}, desktop().unregister_hotkey(id));
}

void register_session_window_class(const std::u16string& class_name) {
  bool done = !fault("window-class") && desktop().register_class(class_name, session_trampoline);
  log_call("register_session_window_class", {std::string(class_name.begin(), class_name.end())},
           done);
}

WindowHandle create_session_window(const std::u16string& class_name) {
  WindowHandle window =
      fault("create-window") ? nullptr : desktop().create_window(class_name, true);
  log_call("create_session_window", {std::string(class_name.begin(), class_name.end())},
           handle_number(window));
  return window;
}

WindowHandle create_message_window(const std::u16string& class_name) {
  WindowHandle window = fault("create-window") ? nullptr : desktop().create_window(class_name);
  log_call("create_message_window", {std::string(class_name.begin(), class_name.end())},
           handle_number(window));
  return window;
}

void register_session_notification(WindowHandle window) {
  bool done = !fault("session-notification") && desktop().register_session_notification(window);
  log_call("register_session_notification", {handle_number(window)}, done);
}

void unregister_session_notification(WindowHandle window) {
  log_call("unregister_session_notification", {handle_number(window)},
           desktop().unregister_session_notification(window));
}

void destroy_window(WindowHandle window) {
  log_call("destroy_window", {handle_number(window)}, desktop().destroy_window(window));
}

std::int64_t default_window_proc(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t) {
  return 0;
}

int get_message(Message& out) {
  simdesk::ThreadMessage message;
  int result = desktop().get_message(message);
  out = Message{message.message, message.wparam, message.lparam, message.window};
  return result;
}

void translate_and_dispatch(const Message& message) {
  // The hook thread's message loop, outside any procedure: an exception other than a fatal error
  // ends the process there through std::terminate, as an allocation that fails there would.
  if (fault("hook-thread-allocation")) throw std::bad_alloc();
  desktop().dispatch({message.message, message.wparam, message.lparam, message.window});
}

void post_quit(std::uint32_t thread_id) {
  log_call("post_quit", {thread_id}, desktop().post(thread_id, {WM_QUIT, 0, 0, nullptr}));
}

std::optional<Guid> power_get_active_scheme() {
  auto active = simdesk::load_state(dir()).active_scheme;
  std::optional<Guid> scheme = active ? guid_from(*active) : std::nullopt;
  log_call("power_get_active_scheme", json::array(), active ? json(*active) : json("failed"));
  return scheme;
}

std::optional<std::uint32_t> power_read_ac(const Guid& scheme, const Guid& subgroup,
                                           const Guid& setting) {
  return power_read("power_read_ac", scheme, subgroup, setting, simdesk::Side::ac);
}

std::optional<std::uint32_t> power_read_dc(const Guid& scheme, const Guid& subgroup,
                                           const Guid& setting) {
  return power_read("power_read_dc", scheme, subgroup, setting, simdesk::Side::dc);
}

bool power_write_ac(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index) {
  return power_write("power_write_ac", scheme, subgroup, setting, index, simdesk::Side::ac);
}

bool power_write_dc(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index) {
  return power_write("power_write_dc", scheme, subgroup, setting, index, simdesk::Side::dc);
}

bool power_set_active_scheme(const Guid& scheme) {
  bool done = false;
  simdesk::update_state(dir(), [&](simdesk::DeskState& state) {
    done = simdesk::power_set_active(state, guid_text(scheme));
  });
  log_call("power_set_active_scheme", {guid_text(scheme)}, done);
  return done;
}

void com_initialize() {
  ++com_depth;
  log_call("com_initialize", json::array(), com_depth == 1 ? "S_OK" : "S_FALSE");
}

void com_uninitialize() {
  if (com_depth > 0) --com_depth;
  log_call("com_uninitialize", json::array());
}

// Core Audio fails without COM on the calling thread; endpoints are known by their names.
std::optional<std::string> default_audio_endpoint() {
  std::optional<std::string> endpoint;
  if (com_depth > 0) {
    simdesk::DeskState state = simdesk::load_state(dir());
    if (state.default_endpoint && simdesk::find_active_endpoint(state, *state.default_endpoint))
      endpoint = state.default_endpoint;
  }
  log_call("default_audio_endpoint", json::array(), endpoint ? json(*endpoint) : json("failed"));
  return endpoint;
}

std::optional<bool> get_system_sounds_mute(const std::string& endpoint) {
  std::optional<bool> muted;
  if (com_depth > 0) {
    simdesk::DeskState state = simdesk::load_state(dir());
    muted = simdesk::system_sounds_mute(state, endpoint);
  }
  log_call("get_system_sounds_mute", {endpoint}, muted ? json(*muted) : json("failed"));
  return muted;
}

bool set_system_sounds_mute(const std::string& endpoint, bool mute) {
  bool done = false;
  if (com_depth > 0) {
    simdesk::update_state(dir(), [&](simdesk::DeskState& state) {
      done = simdesk::set_system_sounds_mute(state, endpoint, mute);
    });
  }
  log_call("set_system_sounds_mute", {endpoint, mute}, done);
  return done;
}

std::optional<bool> get_beep() {
  simdesk::DeskState state = simdesk::load_state(dir());
  const bool fails = state.faults.contains("beep-read");
  log_call("get_beep", json::array(), fails ? json("failed") : json(state.beep));
  if (fails) return std::nullopt;
  return state.beep;
}

bool set_beep(bool on) {
  simdesk::update_state(dir(), [&](simdesk::DeskState& state) { state.beep = on; });
  log_call("set_beep", {on}, true);
  return true;
}

std::optional<Rect> foreground_monitor() {
  const std::optional<simdesk::ClipRect> r =
      simdesk::foreground_monitor(simdesk::load_state(dir()));
  log_call("foreground_monitor", json::array(),
           r ? json({r->left, r->top, r->right, r->bottom}) : json("failed"));
  if (!r) return std::nullopt;
  return Rect{r->left, r->top, r->right, r->bottom};
}

std::int32_t screen_width() {
  std::int32_t width = simdesk::load_state(dir()).screen_width;
  log_call("screen_width", json::array(), width);
  return width;
}

std::int32_t screen_height() {
  std::int32_t height = simdesk::load_state(dir()).screen_height;
  log_call("screen_height", json::array(), height);
  return height;
}

void clip_cursor(const Rect& rect) {
  // The hang is the first agent's alone: the fault is used up as it is met, in the same update.
  bool hangs = false;
  simdesk::update_state(dir(), [&](simdesk::DeskState& state) {
    hangs = state.faults.erase("hang-at-cursor-clip") > 0;
    if (hangs) return;
    simdesk::clip_cursor(state, simdesk::ClipRect{rect.left, rect.top, rect.right, rect.bottom});
  });
  if (hangs) hang();
  log_call("clip_cursor", {rect.left, rect.top, rect.right, rect.bottom});
}

void clip_cursor_none() {
  simdesk::update_state(dir(), [](simdesk::DeskState& state) { simdesk::clip_cursor(state, {}); });
  log_call("clip_cursor_none", json::array());
}

void show_cursor(bool show) {
  std::int32_t count = 0;
  simdesk::update_state(
      dir(), [&](simdesk::DeskState& state) { count = simdesk::show_cursor(state, show); });
  log_call("show_cursor", {show}, count);
}

void set_thread_execution_state(std::uint32_t flags) {
  std::uint32_t before = 0;
  simdesk::update_state(dir(), [&](simdesk::DeskState& state) {
    before = simdesk::set_execution_state(state, flags);
  });
  log_call("set_thread_execution_state", {flags}, before);
}

bool send_mouse_button_down(std::uint8_t button, std::uint64_t extra_info) {
  log_call("send_mouse_button_down", {button, extra_info});
  desktop().inject(
      simdesk::InputEvent{.device = simdesk::Device::mouse,
                          .action = simdesk::Action::down,
                          .button = button == 1 ? simdesk::Button::right : simdesk::Button::left,
                          .extra_info = extra_info});
  return true;
}

}  // namespace os
