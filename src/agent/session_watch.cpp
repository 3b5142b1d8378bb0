#include "agent/session_watch.h"

#include "agent/fatal_end.h"
#include "agent/os.h"
#include "agent/report_lines.h"

namespace agent {

std::optional<std::int64_t> session_window_proc(std::uint32_t message,
                                                std::uint64_t w_param) noexcept {
  if (message != os::WM_WTSSESSION_CHANGE ||
      static_cast<std::uint32_t>(w_param) != os::WTS_SESSION_LOCK)
    return std::nullopt;
  try {
    emit_line(session_lock_report());
  } catch (...) {
    end_agent_on_current_exception();
  }
  return 0;
}

}  // namespace agent
