#include "agent/fatal_end.h"

#include <cstdlib>
#include <exception>

#include "agent/system_guard.h"
#include "common/fatal.h"

namespace agent {

void end_agent_now(const std::string& message) noexcept {
  common::write_fatal_message(message);
  restore_changed_settings();
  std::abort();
}

void end_agent_on_current_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    end_agent_now(error.what());
  } catch (...) {
    end_agent_now("unknown failure");
  }
}

void end_agent_on_terminate() {
  std::set_terminate([] {
    // Only an exception that is there can be rethrown; std::terminate may also come without one.
    if (std::current_exception()) end_agent_on_current_exception();
    end_agent_now("terminate called without an active exception");
  });
}

}  // namespace agent
