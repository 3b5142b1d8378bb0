#include "bridge/agent_control.h"

#include <memory>
#include <utility>

#include "bridge/agent_outcome.h"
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

void start_agent(StartDone done) {
  start_agent_with(agent_path, std::move(done));
}

namespace {

// Starts and records an agent unless one is recorded; answers the life of the recorded agent, or
// null when the creation failed (failure then says why).
std::shared_ptr<AgentLife> start_or_find(const std::function<NativePath()>& locate,
                                         std::string& failure, bool& started) {
  // The lock is held from the check to the stored record, so a stop on another thread never
  // finds a half-started agent; a fatal error on the way marks it broken.
  auto agent = AGENT->lock();
  if (agent->has_value()) return (*agent)->life;
  NativePath path = locate();
  EXITING_AGENTS->wait_until_none();

  std::optional<SpawnedProcess> spawned = spawn_piped(path, &failure);
  if (!spawned) return nullptr;
  if (!spawned->input) common::fatal("stdin piped");
  if (!spawned->output) common::fatal("stdout piped");

  auto life = std::make_shared<AgentLife>();
  // std::function needs a copyable body; the shared pointer carries the one read end, which
  // closes with the body if the thread cannot be started.
  auto output = std::make_shared<PipeEnd>(std::move(spawned->output));
  common::spawn_detached([output, life] { read_agent_output(std::move(*output), life); });

  agent->emplace(AgentRecord{std::move(spawned->process), std::move(spawned->primary_thread),
                             std::move(spawned->input), life});
  started = true;
  return life;
}

}  // namespace

void start_agent_with(const std::function<NativePath()>& locate, StartDone done,
                      std::chrono::milliseconds ready_limit) {
  std::string failure;
  bool started = false;
  std::shared_ptr<AgentLife> life = start_or_find(locate, failure, started);
  if (!life) {
    report_failed_start("the agent could not be started", failure);
    if (done) done(StartOutcome{false, "the agent could not be started"});
    return;
  }
  if (started) watch_for_ready(life, ready_limit);
  life->when_settled(std::move(done));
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

// Takes the record out of AGENT (only life's agent, when life is given), holding the lock for
// that alone; an agent taken out counts as exiting until its ticket is released.
std::optional<AgentRecord> take_agent(ExitTicket& ticket, const AgentLife* life) {
  auto agent = AGENT->lock();
  if (!agent->has_value()) return std::nullopt;
  if (life != nullptr && (*agent)->life.get() != life) return std::nullopt;
  ticket.take();
  (*agent)->life->ask_stop();
  std::optional<AgentRecord> record(std::move(*agent));
  agent->reset();
  return record;
}

void stop_taken(std::optional<AgentRecord>& record) {
  write_all(record->input, kStopLine);
  record->input.reset();
  if (check_exit(record->process) == ExitCheck::running) wait_for_exit(record->process);
  // The record's destruction closes the process and primary-thread handles; the ticket is
  // released after that, once the agent is known to have exited.
  record.reset();
}

}  // namespace

void stop_agent() {
  ExitTicket ticket;
  std::optional<AgentRecord> record = take_agent(ticket, nullptr);
  if (record) stop_taken(record);
}

bool stop_agent_of(const std::shared_ptr<AgentLife>& life) {
  ExitTicket ticket;
  std::optional<AgentRecord> record = take_agent(ticket, life.get());
  if (!record) return false;
  stop_taken(record);
  return true;
}

bool take_ended_agent(const std::shared_ptr<AgentLife>& life, const std::function<void()>& taken) {
  // A stop asked by a session lock is on its way on a stopper thread; that one takes it.
  if (life->stop_asked()) return false;
  ExitTicket ticket;
  std::optional<AgentRecord> record = take_agent(ticket, life.get());
  if (!record) return false;
  taken();
  // Its output has ended, yet it may still run: the stop line and the closed input end it.
  stop_taken(record);
  return true;
}

}  // namespace bridge
