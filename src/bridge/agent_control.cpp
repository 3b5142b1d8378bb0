#include "bridge/agent_control.h"

#include <memory>
#include <utility>

#include "bridge/agent_outcome.h"
#include "bridge/agent_stop.h"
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

bool ExitingAgents::none() {
  std::lock_guard<std::mutex> hold(mutex_);
  return count_ == 0;
}

void ExitingAgents::wait_until_none() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return count_ == 0; });
}

bool ExitingAgents::wait_until_none_for(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(mutex_);
  return changed_.wait_for(hold, limit, [this] { return count_ == 0; });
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

constexpr const char* kNotStarted = "the agent could not be started";
constexpr const char* kClosing = "the program is closing";

// What start_or_find found: the life of the recorded agent, and whether this call started it;
// or no life and the cause why none could be started (failure then has the details).
struct Found {
  std::shared_ptr<AgentLife> life;
  bool started = false;
  const char* cause = kNotStarted;
};

// Starts and records an agent, with AGENT's lock held from the check to the stored record, so
// a stop on another thread never finds a half-started agent; a fatal error on the way marks
// the lock broken. nullopt: an agent of ours is still exiting, so none may start yet.
std::optional<Found> try_start(const std::function<NativePath()>& locate, AgentLimits limits,
                               std::string& failure) {
  auto agent = AGENT->lock();
  if (agent->has_value()) return Found{(*agent)->life, false};
  if (CLOSING.load()) return Found{nullptr, false, kClosing};
  // Only a stop takes an agent out of AGENT, under this lock: while it is held with AGENT
  // empty, the exiting agents can only become fewer.
  if (!EXITING_AGENTS->none()) return std::nullopt;
  NativePath path = locate();

  std::optional<SpawnedProcess> spawned = spawn_piped(path, &failure);
  if (!spawned) return Found{};
  if (!spawned->input) common::fatal("stdin piped");
  if (!spawned->output) common::fatal("stdout piped");

  auto life = std::make_shared<AgentLife>();
  // std::function needs a copyable body; the shared pointer carries the one read end, which
  // closes with the body if the thread cannot be started.
  auto output = std::make_shared<PipeEnd>(std::move(spawned->output));
  common::spawn_detached([output, life] { read_agent_output(std::move(*output), life); });

  agent->emplace(AgentRecord{std::move(spawned->process), std::move(spawned->primary_thread),
                             std::move(spawned->input), life, std::move(path), limits.stop});
  return Found{life, true};
}

// The wait for exiting agents happens without AGENT's lock, so that stops and readers are
// never held up by a start.
Found start_or_find(const std::function<NativePath()>& locate, AgentLimits limits,
                    std::string& failure) {
  for (;;) {
    if (std::optional<Found> found = try_start(locate, limits, failure)) return *found;
    EXITING_AGENTS->wait_until_none();
  }
}

}  // namespace

void start_agent_with(const std::function<NativePath()>& locate, StartDone done,
                      AgentLimits limits) {
  std::string failure;
  Found found = start_or_find(locate, limits, failure);
  if (!found.life) {
    if (found.cause == kNotStarted) report_failed_start(found.cause, failure);
    if (done) done(StartOutcome{false, found.cause});
    return;
  }
  if (found.started) watch_for_ready(found.life, limits.ready);
  found.life->when_settled(std::move(done));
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
  std::optional<AgentRecord> record;
  {
    auto agent = AGENT->lock();
    if (!agent->has_value()) return std::nullopt;
    if (life != nullptr && (*agent)->life.get() != life) return std::nullopt;
    ticket.take();
    (*agent)->life->ask_stop();
    record.emplace(std::move(**agent));
    agent->reset();
  }
  // Outside the lock, as the lock's waiters are told here: a lock ended before "ready" fails.
  record->life->refuse_pending_start();
  return record;
}

}  // namespace

void stop_agent() {
  ExitTicket ticket;
  // The ticket is released after the record's handles are closed, once the agent is known to
  // have exited.
  if (std::optional<AgentRecord> record = take_agent(ticket, nullptr)) {
    stop_taken_agent(std::move(*record));
  }
}

bool stop_agent_of(const std::shared_ptr<AgentLife>& life) {
  ExitTicket ticket;
  std::optional<AgentRecord> record = take_agent(ticket, life.get());
  if (!record) return false;
  stop_taken_agent(std::move(*record));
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
  stop_taken_agent(std::move(*record));
  return true;
}

void stop_agents_at_exit() {
  CLOSING.store(true);
  stop_agent();
  // Each stop is bounded by its limit twice over (the agent, then the start that puts its
  // settings back), plus the waits after an end by force.
  EXITING_AGENTS->wait_until_none_for(4 * kStopLimit);
}

}  // namespace bridge
