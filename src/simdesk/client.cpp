#include "simdesk/client.h"

#include <thread>

#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "simdesk/unix_socket.h"

namespace simdesk {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// One request, one answer; none when nobody listens. error tells a missing answer apart.
std::optional<nlohmann::json> ask(const std::filesystem::path& dir, const nlohmann::json& request,
                                  std::chrono::milliseconds timeout, std::string& error) {
  UniqueFd connection = connect_unix(dir / kSocketFile);
  if (!connection) return std::nullopt;
  if (!write_line(connection.get(), request.dump())) {
    error = "the agent closed the connection";
    return std::nullopt;
  }
  auto line = read_line(connection.get(), timeout);
  if (!line) {
    error = "no answer from the agent";
    return std::nullopt;
  }
  return nlohmann::json::parse(*line, nullptr, false);
}

}  // namespace

SendResult send_event(const std::filesystem::path& dir, const InputEvent& event,
                      std::chrono::milliseconds timeout) {
  std::string error;
  auto answer = ask(dir, {{"op", "event"}, {"event", event_text(event)}}, timeout, error);
  if (!error.empty()) return SendResult{.reply = std::nullopt, .error = error};
  if (!answer) {
    if (event.device == Device::session || event.device == Device::session_end)
      return SendResult{.reply = Reply{.outcome = Outcome::no_window}};
    log_delivered(dir, event_text(event));
    return SendResult{.reply = Reply{.outcome = Outcome::passed}};
  }
  auto reply = reply_from_json(*answer);
  if (!reply) {
    bool told = answer->is_object() && answer->contains("error");
    return SendResult{.error = told ? answer->value("error", "") : "a malformed answer"};
  }
  return SendResult{.reply = reply};
}

std::optional<nlohmann::json> query_status(const std::filesystem::path& dir,
                                           std::chrono::milliseconds timeout) {
  std::string error;
  auto answer = ask(dir, {{"op", "status"}}, timeout, error);
  if (!answer || !answer->is_object()) return std::nullopt;
  return answer;
}

bool wait_hooks(const std::filesystem::path& dir, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto status = query_status(dir, timeout);
    if (status && !status->value("keyboard_hook", nlohmann::json()).is_null() &&
        !status->value("mouse_hook", nlohmann::json()).is_null()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool wait_delivered(const std::filesystem::path& dir, std::size_t count,
                    std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (read_delivered(dir).size() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace simdesk
