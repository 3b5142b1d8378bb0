#include "bridge/agent_stop.h"

#include <optional>
#include <string>
#include <utility>

#include "common/fatal.h"

namespace bridge {
namespace {

void report(const std::string& text) {
  common::write_fatal_message("sparvel: " + text);
}

std::string in_ms(std::chrono::milliseconds limit) {
  return std::to_string(limit.count()) + " ms";
}

// Ends the process by force unless it exits within limit; answers whether force was needed.
bool end_unless_exited(const ProcessHandle& process, std::chrono::milliseconds limit) {
  if (wait_for_exit_within(process, limit)) return false;
  end_by_force(process);
  // A process ended by force goes at once; a system that keeps it anyway is not waited for
  // longer than the limit.
  wait_for_exit_within(process, limit);
  return true;
}

void put_back_settings(const NativePath& path, std::chrono::milliseconds limit) {
  std::string failure;
  std::optional<SpawnedProcess> spawned = spawn_piped(path, &failure);
  if (!spawned) {
    report("the settings of the agent ended by force could not be put back: " + failure);
    return;
  }
  write_all(spawned->input, kStopLine);
  spawned->input.reset();
  // Its few report lines wait in the output pipe, whose read end stays open until it has gone.
  if (end_unless_exited(spawned->process, limit)) {
    report("the agent started to put the settings back did not end within " + in_ms(limit) +
           " either; it was ended by force");
  }
}

}  // namespace

void stop_taken_agent(AgentRecord record) {
  write_all(record.input, kStopLine);
  record.input.reset();
  if (!end_unless_exited(record.process, record.stop_limit)) return;
  report("the agent did not end within " + in_ms(record.stop_limit) +
         " of its stop; it was ended by force");
  put_back_settings(record.path, record.stop_limit);
}

}  // namespace bridge
