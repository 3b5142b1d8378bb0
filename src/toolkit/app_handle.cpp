#include "toolkit/app_handle.h"

#include <utility>

namespace toolkit {

bool is_valid_event_name(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

AppHandle::AppHandle(EventSink sink) : sink_(std::make_shared<const EventSink>(std::move(sink))) {}

std::optional<std::string> AppHandle::emit(std::string_view event,
                                           const nlohmann::ordered_json& payload) const {
  if (!is_valid_event_name(event)) {
    return "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  }
  // Text that is not UTF-8 is sent with U+FFFD in its place rather than thrown on, so no caller's
  // thread ends over a payload.
  (*sink_)(std::string(event),
           payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return std::nullopt;
}

}  // namespace toolkit
