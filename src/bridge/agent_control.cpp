#include "bridge/agent_control.h"

#include <memory>
#include <utility>

#include "bridge/report_reader.h"
#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace bridge {

void ExitingAgents::add() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++count_;
}

void ExitingAgents::remove() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    --count_;
  }
  changed_.notify_all();
}

void ExitingAgents::wait_until_none() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return count_ == 0; });
}

NativePath agent_path() {
  NativePath exe = own_executable_path();
  auto path = sibling_path<PathChar>(exe, kAgentFileName, kNativePathStyle);
  if (!path) common::fatal("current_exe parent");
  return *path;
}

void start_agent() {
  start_agent_with(agent_path);
}

void start_agent_with(const std::function<NativePath()>& locate) {
  // The lock is held from the check to the stored record, so a stop on another thread never
  // finds a half-started agent; a fatal error on the way marks it broken.
  auto agent = AGENT->lock();
  if (agent->has_value()) return;
  NativePath path = locate();
  EXITING_AGENTS->wait_until_none();

  std::optional<SpawnedProcess> spawned = spawn_piped(path);
  if (!spawned) return;
  if (!spawned->input) common::fatal("stdin piped");
  if (!spawned->output) common::fatal("stdout piped");

  // std::function needs a copyable body; the shared pointer carries the one read end, which
  // closes with the body if the thread cannot be started.
  auto output = std::make_shared<PipeEnd>(std::move(spawned->output));
  common::spawn_detached([output] { read_agent_output(std::move(*output)); });

  agent->emplace(AgentRecord{std::move(spawned->process), std::move(spawned->primary_thread),
                             std::move(spawned->input)});
}

namespace {

// Counts one agent as exiting from its removal from AGENT until its exit has been seen.
class ExitTicket {
 public:
  ExitTicket() = default;
  ExitTicket(const ExitTicket&) = delete;
  ExitTicket& operator=(const ExitTicket&) = delete;
  ~ExitTicket() {
    if (held_) EXITING_AGENTS->remove();
  }
  void take() {
    EXITING_AGENTS->add();
    held_ = true;
  }

 private:
  bool held_ = false;
};

// Takes the record out of AGENT, holding the lock for that alone; an agent taken out counts as
// exiting until its ticket is released.
std::optional<AgentRecord> take_agent(ExitTicket& ticket) {
  auto agent = AGENT->lock();
  if (!agent->has_value()) return std::nullopt;
  ticket.take();
  std::optional<AgentRecord> record(std::move(*agent));
  agent->reset();
  return record;
}

}  // namespace

void stop_agent() {
  ExitTicket ticket;
  std::optional<AgentRecord> record = take_agent(ticket);
  if (!record) return;

  write_all(record->input, kStopLine);
  record->input.reset();
  if (check_exit(record->process) == ExitCheck::running) wait_for_exit(record->process);
  // The record's destruction closes the process and primary-thread handles; the ticket is
  // released after that, once the agent is known to have exited.
  record.reset();
}

}  // namespace bridge
