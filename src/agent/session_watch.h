// The session-watch window's procedure, as a portable decision.
#pragma once

#include <cstdint>
#include <optional>

namespace agent {

inline constexpr char16_t kSessionWindowClass[] = u"SparvelSidecarWts";

// Answers the procedure's result for a message it handles, or nullopt to let the default window
// procedure answer. Reports "session-lock" for WM_WTSSESSION_CHANGE with WTS_SESSION_LOCK. At the
// end of the session (WM_QUERYENDSESSION, and WM_ENDSESSION with wParam TRUE) it first lets all
// input pass and puts every setting back, then answers that the session may end and reports
// "session-lock", so that the lock also ends should the end of the session be cancelled.
std::optional<std::int64_t> session_window_proc(std::uint32_t message,
                                                std::uint64_t w_param) noexcept;

}  // namespace agent
