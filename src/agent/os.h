// The agent's door to the operating system, for everything but its standard streams and threads
// (src/common has those). The os_win32_*.cpp files map each function to the Win32 call it names;
// os_simdesk.cpp and os_simdesk_journal.cpp map it to the stand-in desktop. The build links
// exactly one backend.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Windows message numbers and codes the agent's logic looks at.
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr std::uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr std::uint32_t WM_MOUSEHWHEEL = 0x020E;
inline constexpr std::uint32_t WM_WTSSESSION_CHANGE = 0x02B1;
inline constexpr std::uint32_t WM_HOTKEY = 0x0312;
inline constexpr std::uint32_t WTS_SESSION_LOCK = 7;
inline constexpr std::uint32_t MOD_NOREPEAT = 0x4000;
inline constexpr std::uint32_t ES_CONTINUOUS = 0x80000000;
inline constexpr std::uint32_t ES_SYSTEM_REQUIRED = 0x00000001;
inline constexpr std::uint32_t ES_DISPLAY_REQUIRED = 0x00000002;

// A 16-byte GUID in its Windows layout.
struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::array<std::uint8_t, 8> data4;
  friend bool operator==(const Guid&, const Guid&) = default;
};

inline constexpr Guid GUID_SYSTEM_BUTTON_SUBGROUP{
    0x4F971E89, 0xEEBD, 0x4455, {0xA8, 0xDE, 0x9E, 0x59, 0x04, 0x0E, 0x73, 0x47}};
inline constexpr Guid GUID_POWERBUTTON_ACTION{
    0x7648EFA3, 0xDD9C, 0x4E3E, {0xB5, 0x66, 0x50, 0xF9, 0x29, 0x38, 0x62, 0x80}};
inline constexpr Guid GUID_SLEEPBUTTON_ACTION{
    0x96996BC0, 0xAD50, 0x47EC, {0x92, 0x3B, 0x6F, 0x41, 0x87, 0x4D, 0xD9, 0xEB}};
inline constexpr Guid GUID_LIDCLOSE_ACTION{
    0x5CA83367, 0x6E45, 0x459F, {0xA2, 0x7B, 0x47, 0x6B, 0x1D, 0x01, 0xC9, 0x36}};

// One message taken from the calling thread's queue.
struct Message {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  void* window = nullptr;
};

struct Rect {
  std::int32_t left, top, right, bottom;
};

using WindowHandle = void*;  // null when no window exists

// Process set-up that the platform needs before anything else (binary standard streams).
void init_process();

std::uint32_t current_thread_id();

// SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL): a low-level hook that
// does not answer in time is removed by the system, so its thread must not wait for a core.
void raise_thread_priority();

// SetWindowsHookExW(WH_KEYBOARD_LL / WH_MOUSE_LL) with the agent's hook procedures
// (keyboard_hook_proc / mouse_hook_proc of input_hooks.h); answers whether the hook is installed.
// An installed hook goes with the thread that installed it.
bool install_keyboard_hook();
bool install_mouse_hook();

void register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk);  // window null
void unregister_hotkey(int id);

// RegisterClassExW with session_window_proc (session_watch.h), then CreateWindowExW of a
// top-level window that is never shown: message-only windows (HWND_MESSAGE) are not sent
// WM_QUERYENDSESSION and WM_ENDSESSION. Null when creation failed.
void register_session_window_class(const std::u16string& class_name);
WindowHandle create_session_window(const std::u16string& class_name);
// The same with HWND_MESSAGE, for where no top-level window can be had (Wine without a display
// driver): session changes still reach it.
WindowHandle create_message_window(const std::u16string& class_name);
void register_session_notification(WindowHandle window);  // NOTIFY_FOR_THIS_SESSION
void unregister_session_notification(WindowHandle window);
void destroy_window(WindowHandle window);
std::int64_t default_window_proc(WindowHandle window, std::uint32_t message, std::uint64_t wparam,
                                 std::int64_t lparam);

// GetMessageW(null, 0, 0): > 0 a message, 0 WM_QUIT, -1 failure. Hook procedures and window
// procedures run inside it and inside dispatch_message, on the calling thread.
int get_message(Message& out);
void translate_and_dispatch(const Message& message);
void post_quit(std::uint32_t thread_id);  // PostThreadMessageW(id, WM_QUIT, 0, 0)

// Power scheme (powrprof). get_active_scheme frees what Windows returned.
std::optional<Guid> power_get_active_scheme();
std::optional<std::uint32_t> power_read_ac(const Guid& scheme, const Guid& subgroup,
                                           const Guid& setting);
std::optional<std::uint32_t> power_read_dc(const Guid& scheme, const Guid& subgroup,
                                           const Guid& setting);
// The writes answer whether they took effect (the system may refuse one, or the scheme be gone).
bool power_write_ac(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index);
bool power_write_dc(const Guid& scheme, const Guid& subgroup, const Guid& setting,
                    std::uint32_t index);
bool power_set_active_scheme(const Guid& scheme);

void com_initialize();    // CoInitializeEx(null, COINIT_APARTMENTTHREADED), result ignored
void com_uninitialize();  // CoUninitialize
// Core Audio, with COM on the calling thread. The default render endpoint (console role) by its
// id (IMMDevice::GetId), or nothing when there is none.
std::optional<std::string> default_audio_endpoint();
// The mute state of the System Sounds session of the endpoint with that id; nothing when the
// endpoint is gone (not active), has no such session, or any step failed.
std::optional<bool> get_system_sounds_mute(const std::string& endpoint);
// Mutes or unmutes that session; answers whether it took effect.
bool set_system_sounds_mute(const std::string& endpoint, bool mute);

std::optional<bool> get_beep();  // SPI_GETBEEP; nothing when the read fails
bool set_beep(bool on);          // SPI_SETBEEP; answers whether it took effect

// The monitor that shows the foreground window: GetForegroundWindow, MonitorFromWindow with
// MONITOR_DEFAULTTOPRIMARY, then GetMonitorInfoW's rcMonitor, in virtual-screen coordinates;
// nothing when there is no foreground window or a step failed.
std::optional<Rect> foreground_monitor();
std::int32_t screen_width();   // GetSystemMetrics(SM_CXSCREEN)
std::int32_t screen_height();  // GetSystemMetrics(SM_CYSCREEN)
void clip_cursor(const Rect& rect);
void clip_cursor_none();
void show_cursor(bool show);

void set_thread_execution_state(std::uint32_t flags);

// The settings journal's hold: one agent at a time owns the journal, across processes. It belongs
// to the process and goes with it however the process ends (the stand-in: flock on the journal's
// folder; Windows: a lock file beside the journal, opened with no sharing). The hold records its
// holder (holder_record, the portable core's text) where read_journal_holder finds it: the
// stand-in in the lock file beside the journal, Windows in the lock file itself. One try, never
// waiting:
struct HoldTry {
  enum class Outcome { taken, held_elsewhere, failed };
  Outcome outcome = Outcome::failed;
  // failed: what failed, naming the file, and the system's error; taken: what failed in writing
  // the record, if anything (the hold is taken all the same).
  std::string error;
};
HoldTry try_take_settings_journal_hold(std::string_view holder_record);
void release_settings_journal_hold();  // the record goes first
// The record of whoever has the hold now, or nothing when there is none that can be read (a
// holder that has not written it yet, or a program other than an agent).
std::optional<std::string> read_journal_holder();
std::string settings_journal_hold_location();  // for messages

// A process as the hold records it: its id and when it started (the stand-in: clock ticks after
// boot; Windows: its creation time), so that an id taken by a later process never passes for it.
struct ProcessMark {
  std::uint32_t pid = 0;
  std::uint64_t started = 0;
  friend bool operator==(const ProcessMark&, const ProcessMark&) = default;
};
std::optional<ProcessMark> current_process_mark();
std::optional<ProcessMark> parent_process_mark();  // the process that started this one
// A running process as it is now; nothing when there is no such process or it has ended.
struct ProcessNow {
  std::uint64_t started = 0;
  std::uint32_t parent = 0;  // its parent's id as the system has it now
};
std::optional<ProcessNow> look_up_process(std::uint32_t pid);
// Ends the process by force (SIGKILL, TerminateProcess) when it is still the one marked; answers
// whether it was ended.
bool end_process(const ProcessMark& process);

// The agent's settings journal: one small file in the user's local application data (Windows:
// "Sparvel" in the local application data known folder; the stand-in desktop: its directory).
// Nothing is read, written or removed through a link (or a reparse point) planted in its place.
struct JournalFile {
  enum class State { absent, read, unreadable, too_large, not_regular };
  State state = State::absent;
  std::string text;  // read: the file's bytes; unreadable: the system's error
};
std::string settings_journal_location();  // for messages
// Reads the journal whole when it is a regular file of at most limit bytes; a larger one (by its
// size, looked at before reading, or by what the read finds) is too_large and is not read, and
// anything but a regular file (a link, a directory, a FIFO, a socket, a device) is not_regular
// and is not opened for reading.
JournalFile read_settings_journal(std::size_t limit);
// Replaces the journal whole: written to a new temporary file under a name of its own, flushed to
// the disk, then renamed over it. Answers what failed, naming the file and the system's error, or
// nothing when it was written.
std::optional<std::string> write_settings_journal(std::string_view text);
void remove_settings_journal();
// Removes whatever is at the journal's name, a directory with what is in it too (never following
// a link); answers whether the name is free now.
bool discard_settings_journal();
// Journals that cannot be used are renamed aside in the journal's folder, where no agent reads
// them. The names there that begin with prefix:
std::vector<std::string> set_aside_journal_names(std::string_view prefix);
// Renames the journal to name, never over a file that exists; answers its new location, or
// nothing when it could not be moved.
std::optional<std::string> move_settings_journal_aside(std::string_view name);
// Renames one set-aside journal to another name, never over a file that exists.
bool rename_set_aside_journal(std::string_view from, std::string_view to);
void remove_set_aside_journal(std::string_view name);

// SendInput of one mouse button-down at the cursor's position: button 0 left, 1 right, with
// extra_info as its dwExtraInfo. Answers whether the event was inserted into the input stream.
bool send_mouse_button_down(std::uint8_t button, std::uint64_t extra_info);

}  // namespace os
