#include "agent/session_watch.h"

#include "agent/agent_state.h"
#include "agent/os.h"

namespace agent {

std::optional<std::int64_t> session_window_proc(std::uint32_t message,
                                                std::uint64_t w_param) noexcept {
  if (message != os::WM_WTSSESSION_CHANGE ||
      static_cast<std::uint32_t>(w_param) != os::WTS_SESSION_LOCK)
    return std::nullopt;
  // The hook thread never writes to the output itself: a full pipe would stall its hooks.
  offer_session_lock();
  return 0;
}

}  // namespace agent
