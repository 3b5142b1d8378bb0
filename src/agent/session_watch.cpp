#include "agent/session_watch.h"

#include "agent/agent_state.h"
#include "agent/os.h"
#include "agent/system_guard.h"

namespace agent {

namespace {

// Once the window has answered, the system may end the agent at any time, without its stop.
// The work is bounded: it runs on the hook thread, whose hooks let everything pass from here on.
// The restore runs every time, as the stop may have begun without having put anything back yet;
// the report goes once, with the end of the lock (WM_ENDSESSION follows WM_QUERYENDSESSION).
void end_lock_for_session_end() noexcept {
  const bool was_active = ACTIVE.exchange(false);
  restore_changed_settings();
  if (was_active) offer_session_lock();
}

}  // namespace

std::optional<std::int64_t> session_window_proc(std::uint32_t message,
                                                std::uint64_t w_param) noexcept {
  switch (message) {
    case os::WM_WTSSESSION_CHANGE:
      if (static_cast<std::uint32_t>(w_param) != os::WTS_SESSION_LOCK) return std::nullopt;
      // The hook thread never writes to the output itself: a full pipe would stall its hooks.
      offer_session_lock();
      return 0;
    case os::WM_QUERYENDSESSION:
      end_lock_for_session_end();
      return 1;
    case os::WM_ENDSESSION:
      if (w_param == 0) return 0;  // the end was cancelled; the lock has been ended all the same
      end_lock_for_session_end();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace agent
