// The application handle: how code outside the toolkit reaches the page. Copies refer to the
// same application; emit may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

// Letters, digits, "-", "/", ":" and "_"; not empty.
bool is_valid_event_name(std::string_view name) noexcept;

// Delivers one event (name, payload as compact JSON) to every listener. The GTK backend's sink
// marshals onto the main loop; tests use a recording sink.
using EventSink = std::function<void(const std::string& event, const std::string& payload_json)>;

class AppHandle {
 public:
  explicit AppHandle(EventSink sink);

  // Sends event to every listener of the page. Answers an error text when the name breaks the
  // naming rule; the payload is written as compact JSON, its members in the order they hold, with
  // U+FFFD for any byte of its strings that is not UTF-8. Never throws on a payload.
  std::optional<std::string> emit(std::string_view event,
                                  const nlohmann::ordered_json& payload) const;

 private:
  std::shared_ptr<const EventSink> sink_;
};

}  // namespace toolkit
