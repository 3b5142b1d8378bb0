#include "simdesk/event.h"

#include <array>
#include <charconv>
#include <sstream>
#include <utility>

namespace simdesk {
namespace {

constexpr std::array<std::pair<const char*, Button>, 5> kButtons{{
    {"left", Button::left},
    {"right", Button::right},
    {"middle", Button::middle},
    {"x1", Button::x1},
    {"x2", Button::x2},
}};

constexpr std::array<std::pair<const char*, std::uint32_t>, 11> kSessionCodes{{
    {"console-connect", 1},
    {"console-disconnect", 2},
    {"remote-connect", 3},
    {"remote-disconnect", 4},
    {"logon", 5},
    {"logoff", 6},
    {"lock", kSessionLock},
    {"unlock", kSessionUnlock},
    {"remote-control", 9},
    {"create", 10},
    {"terminate", 11},
}};

std::optional<std::uint32_t> parse_number(const std::string& word) {
  int base = 10;
  std::string_view digits = word;
  if (digits.size() > 2 && (digits.starts_with("0x") || digits.starts_with("0X"))) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) {
    return std::nullopt;
  }
  return value;
}

const char* button_name(Button button) {
  for (const auto& [name, value] : kButtons) {
    if (value == button) return name;
  }
  return "";
}

// Takes a trailing "injected" word, which every key and mouse event may carry.
bool take_injected(std::vector<std::string>& words) {
  if (words.size() > 1 && words.back() == "injected") {
    words.pop_back();
    return true;
  }
  return false;
}

std::optional<InputEvent> parse_key(std::vector<std::string> words, std::string& error) {
  InputEvent event{.device = Device::key};
  event.injected = take_injected(words);
  if (words.size() == 4 && words[3] == "sys") {
    event.sys = true;
    words.pop_back();
  }
  auto vk = words.size() == 3 ? parse_number(words[1]) : std::nullopt;
  if (!vk || *vk > 0xFF || (words[2] != "down" && words[2] != "up")) {
    error = "expected: key <vk 0-255> down|up [sys] [injected]";
    return std::nullopt;
  }
  event.vk = *vk;
  event.action = words[2] == "down" ? Action::down : Action::up;
  return event;
}

std::optional<InputEvent> parse_mouse(std::vector<std::string> words, std::string& error) {
  InputEvent event{.device = Device::mouse};
  event.injected = take_injected(words);
  if (words.size() == 2) {
    const std::string& what = words[1];
    event.action = what == "move" ? Action::move : what == "wheel" ? Action::wheel : Action::hwheel;
    if (what == "move" || what == "wheel" || what == "hwheel") return event;
  }
  if (words.size() == 3) {
    for (const auto& [name, button] : kButtons) {
      if (words[1] == name) event.button = button;
    }
    const std::string& what = words[2];
    event.action = what == "down" ? Action::down : what == "up" ? Action::up : Action::double_click;
    bool action_ok = what == "down" || what == "up" || what == "double";
    if (event.button != Button::none && action_ok) return event;
  }
  error =
      "expected: mouse left|right|middle|x1|x2 down|up|double [injected], or mouse "
      "move|wheel|hwheel "
      "[injected]";
  return std::nullopt;
}

}  // namespace

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::optional<std::uint32_t> parse_session_code(const std::string& word) {
  for (const auto& [name, code] : kSessionCodes) {
    if (word == name) return code;
  }
  return parse_number(word);
}

std::optional<InputEvent> parse_event(const std::vector<std::string>& words, std::string& error) {
  if (words.empty()) {
    error = "no event";
    return std::nullopt;
  }
  if (words[0] == "key") return parse_key(words, error);
  if (words[0] == "mouse") return parse_mouse(words, error);
  if (words[0] == "session") {
    if (words.size() == 2 && words[1] == "end") return InputEvent{.device = Device::session_end};
    auto code = words.size() == 2 ? parse_session_code(words[1]) : std::nullopt;
    if (code) return InputEvent{.device = Device::session, .session = *code};
    error = "expected: session lock|unlock|logon|logoff|...|<code>, or session end";
    return std::nullopt;
  }
  error = "unknown event '" + words[0] + "' (key, mouse or session)";
  return std::nullopt;
}

std::optional<InputEvent> parse_event_line(const std::string& line, std::string& error) {
  return parse_event(split_words(line), error);
}

std::string event_text(const InputEvent& event) {
  std::string text;
  switch (event.device) {
    case Device::session:
      return "session " + std::to_string(event.session);
    case Device::session_end:
      return "session end";
    case Device::key:
      text = "key " + std::to_string(event.vk) + (event.action == Action::down ? " down" : " up");
      if (event.sys) text += " sys";
      break;
    case Device::mouse:
      switch (event.action) {
        case Action::move:
          text = "mouse move";
          break;
        case Action::wheel:
          text = "mouse wheel";
          break;
        case Action::hwheel:
          text = "mouse hwheel";
          break;
        case Action::down:
          text = std::string("mouse ") + button_name(event.button) + " down";
          break;
        case Action::up:
          text = std::string("mouse ") + button_name(event.button) + " up";
          break;
        case Action::double_click:
          text = std::string("mouse ") + button_name(event.button) + " double";
          break;
      }
      break;
  }
  if (event.injected) text += " injected";
  return text;
}

std::uint32_t event_message(const InputEvent& event) {
  if (event.device == Device::key) {
    std::uint32_t base = event.sys ? 0x104 : 0x100;  // WM_SYSKEYDOWN : WM_KEYDOWN
    return event.action == Action::down ? base : base + 1;
  }
  if (event.device != Device::mouse) return 0;
  switch (event.action) {
    case Action::move:
      return 0x200;  // WM_MOUSEMOVE
    case Action::wheel:
      return 0x20A;  // WM_MOUSEWHEEL
    case Action::hwheel:
      return 0x20E;  // WM_MOUSEHWHEEL
    default:
      break;
  }
  std::uint32_t offset = event.action == Action::down ? 0 : event.action == Action::up ? 1 : 2;
  switch (event.button) {
    case Button::left:
      return 0x201 + offset;  // WM_LBUTTONDOWN, UP, DBLCLK
    case Button::right:
      return 0x204 + offset;  // WM_RBUTTONDOWN, UP, DBLCLK
    case Button::middle:
      return 0x207 + offset;  // WM_MBUTTONDOWN, UP, DBLCLK
    default:
      return 0x20B + offset;  // WM_XBUTTONDOWN, UP, DBLCLK
  }
}

}  // namespace simdesk
