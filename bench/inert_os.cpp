// An inert backend for os.h: the hook benchmarks call the agent's portable procedures in-process,
// where nothing may reach a desktop. Every call does nothing and answers the neutral value.
#include "agent/os.h"

namespace os {

void init_process() {}
std::uint32_t current_thread_id() {
  return 1;
}
bool install_keyboard_hook() {
  return true;
}
bool install_mouse_hook() {
  return true;
}
void register_hotkey(int, std::uint32_t, std::uint32_t) {}
void unregister_hotkey(int) {}
void register_session_window_class(const std::u16string&) {}
WindowHandle create_session_window(const std::u16string&) {
  return nullptr;
}
WindowHandle create_message_window(const std::u16string&) {
  return nullptr;
}
void register_session_notification(WindowHandle) {}
void unregister_session_notification(WindowHandle) {}
void destroy_window(WindowHandle) {}
std::int64_t default_window_proc(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t) {
  return 0;
}
int get_message(Message&) {
  return 0;
}
void translate_and_dispatch(const Message&) {}
void post_quit(std::uint32_t) {}
std::optional<Guid> power_get_active_scheme() {
  return std::nullopt;
}
std::optional<std::uint32_t> power_read_ac(const Guid&, const Guid&, const Guid&) {
  return std::nullopt;
}
std::optional<std::uint32_t> power_read_dc(const Guid&, const Guid&, const Guid&) {
  return std::nullopt;
}
bool power_write_ac(const Guid&, const Guid&, const Guid&, std::uint32_t) {
  return false;
}
bool power_write_dc(const Guid&, const Guid&, const Guid&, std::uint32_t) {
  return false;
}
bool power_set_active_scheme(const Guid&) {
  return false;
}
void com_initialize() {}
void com_uninitialize() {}
std::optional<std::string> default_audio_endpoint() {
  return std::nullopt;
}
std::optional<bool> get_system_sounds_mute(const std::string&) {
  return std::nullopt;
}
bool set_system_sounds_mute(const std::string&, bool) {
  return false;
}
std::optional<bool> get_beep() {
  return std::nullopt;
}
bool set_beep(bool) {
  return false;
}
std::optional<Rect> foreground_monitor() {
  return std::nullopt;
}
std::int32_t screen_width() {
  return 1920;
}
std::int32_t screen_height() {
  return 1080;
}
void clip_cursor(const Rect&) {}
void clip_cursor_none() {}
void show_cursor(bool) {}
void set_thread_execution_state(std::uint32_t) {}
HoldTry try_take_settings_journal_hold() {
  return {HoldTry::Outcome::taken, {}};
}
void release_settings_journal_hold() {}
std::string settings_journal_location() {
  return {};
}
JournalFile read_settings_journal(std::size_t) {
  return {};
}
std::optional<std::string> write_settings_journal(std::string_view) {
  return std::nullopt;
}
void remove_settings_journal() {}
std::vector<std::string> set_aside_journal_names(std::string_view) {
  return {};
}
std::optional<std::string> move_settings_journal_aside(std::string_view) {
  return std::nullopt;
}
void remove_set_aside_journal(std::string_view) {}
bool send_mouse_button_down(std::uint8_t, std::uint64_t) {
  return true;
}

}  // namespace os
