// The input and session events that the stand-in desktop carries, spelled as words the way the
// tool takes them ("key 65 down sys", "mouse left down injected", "session lock") and turned into
// the message numbers a low-level hook or a session window would see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simdesk {

// session: a session change (WM_WTSSESSION_CHANGE); session_end: the end of the session (a
// logoff or shutdown), spelled "session end".
enum class Device { key, mouse, session, session_end };
enum class Button { none, left, right, middle, x1, x2 };
enum class Action { down, up, double_click, move, wheel, hwheel };

struct InputEvent {
  Device device = Device::key;
  Action action = Action::down;
  Button button = Button::none;
  std::uint32_t vk = 0;          // keys only
  bool sys = false;              // keys only: WM_SYSKEYDOWN / WM_SYSKEYUP
  bool injected = false;         // as if sent with SendInput
  std::uint64_t extra_info = 0;  // SendInput's dwExtraInfo; the tool never sets it
  std::uint32_t session = 0;     // session events only: the WTS_* code
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

inline constexpr std::uint32_t kSessionLock = 7;
inline constexpr std::uint32_t kSessionUnlock = 8;

// Parses the words of one event; nullopt with a reason in error when they are not one.
std::optional<InputEvent> parse_event(const std::vector<std::string>& words, std::string& error);
std::optional<InputEvent> parse_event_line(const std::string& line, std::string& error);

// The canonical spelling, which parse_event reads back to the same event.
std::string event_text(const InputEvent& event);

// The window message of a key or mouse event (WM_KEYDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL, ...).
std::uint32_t event_message(const InputEvent& event);

// The session codes by name: "lock" 7, "unlock" 8, "logon" 5, ...; numbers are taken as they are.
std::optional<std::uint32_t> parse_session_code(const std::string& word);

// Splits on blanks.
std::vector<std::string> split_words(const std::string& line);

}  // namespace simdesk
