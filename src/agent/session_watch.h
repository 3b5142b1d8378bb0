// The session-watch window's procedure, as a portable decision.
#pragma once

#include <cstdint>
#include <optional>

namespace agent {

inline constexpr char16_t kSessionWindowClass[] = u"SparvelSidecarWts";

// Answers the procedure's result for a message it handles, or nullopt to let the default window
// procedure answer. Reports "session-lock" for WM_WTSSESSION_CHANGE with WTS_SESSION_LOCK.
std::optional<std::int64_t> session_window_proc(std::uint32_t message,
                                                std::uint64_t w_param) noexcept;

}  // namespace agent
