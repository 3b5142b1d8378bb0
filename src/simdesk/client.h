// The tool's side of the socket: send one event and wait until it has been handled, ask which
// hooks are installed, wait for hooks or for delivered events.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "simdesk/event.h"
#include "simdesk/protocol.h"

namespace simdesk {

inline constexpr std::chrono::milliseconds kAnswerTimeout{10000};

struct SendResult {
  std::optional<Reply> reply = std::nullopt;  // none: an agent listens but gave no answer in time
  std::string error = {};
};

// Hands the event to the agent that listens in dir and waits for its answer. With nobody
// listening, the event reaches the application at once (as it does on a desktop without hooks)
// and a session change reaches no window.
SendResult send_event(const std::filesystem::path& dir, const InputEvent& event,
                      std::chrono::milliseconds timeout = kAnswerTimeout);

// The listening agent's hooks, hot keys and windows; none when nobody listens.
std::optional<nlohmann::json> query_status(const std::filesystem::path& dir,
                                           std::chrono::milliseconds timeout = kAnswerTimeout);

// Waits until an agent listens with both low-level hooks installed.
bool wait_hooks(const std::filesystem::path& dir, std::chrono::milliseconds timeout);

// Waits until the delivered log holds at least count lines.
bool wait_delivered(const std::filesystem::path& dir, std::size_t count,
                    std::chrono::milliseconds timeout);

}  // namespace simdesk
