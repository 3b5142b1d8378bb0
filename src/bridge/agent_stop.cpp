#include "bridge/agent_stop.h"

#include <optional>
#include <string>
#include <utility>

#include "common/fatal.h"

namespace bridge {
namespace {

// A process ended by force goes at once; a system that keeps it anyway is not waited for longer.
constexpr std::chrono::milliseconds kForcedEndWait{2000};

std::string in_ms(std::chrono::milliseconds limit) {
  return std::to_string(limit.count()) + " ms";
}

void end_now(const ProcessHandle& process) {
  end_by_force(process);
  wait_for_end_within(process, kForcedEndWait);
}

// How the agent's end reads on standard error, or nothing for its own clean stop.
std::optional<std::string> unclean_end(const ProcessEnd& end, bool said_bye) {
  if (ended_with_success(end) && said_bye) return std::nullopt;
  return "the agent " + describe_end(end) + (said_bye ? "" : " without its \"bye\"");
}

}  // namespace

void report(const std::string& text) {
  common::write_fatal_message("sparvel: " + text);
}

void put_back_from(const NativePath& path, std::chrono::milliseconds limit) {
  std::string failure;
  std::optional<SpawnedProcess> spawned = spawn_piped(path, &failure, AgentRun::put_back);
  if (!spawned) {
    report("the settings could not be put back: " + failure);
    return;
  }
  // It reads nothing; its one report line waits in the output pipe, whose read end stays open
  // until it has gone.
  spawned->input.reset();
  const std::optional<ProcessEnd> end = wait_for_end_within(spawned->process, limit);
  if (!end) {
    end_now(spawned->process);
    report("the agent started to put the settings back did not end within " + in_ms(limit) +
           "; it was ended by force");
  } else if (!ended_with_success(*end)) {
    report("the settings could not be put back: the agent started to put them back " +
           describe_end(*end));
  }
}

void end_taken_agent(AgentRecord record, Ending ending) {
  if (ending == Ending::force) {
    end_now(record.process);
    report("the agent was not ready within " + in_ms(record.limits.ready) +
           "; it was ended by force and its settings are put back");
    put_back_from(record.path, record.limits.put_back);
    return;
  }
  write_all(record.input, kStopLine);
  record.input.reset();
  const std::optional<ProcessEnd> end = wait_for_end_within(record.process, record.limits.stop);
  if (!end) {
    end_now(record.process);
    report("the agent did not end within " + in_ms(record.limits.stop) +
           " of its stop; it was ended by force and its settings are put back");
    put_back_from(record.path, record.limits.put_back);
    return;
  }
  // Its last lines are read once it has gone: the reader tells whether "bye" was among them.
  record.life->wait_output_end(record.limits.stop);
  if (std::optional<std::string> how = unclean_end(*end, record.life->said_bye())) {
    report(*how + "; its settings are put back");
    put_back_from(record.path, record.limits.put_back);
  }
}

}  // namespace bridge
