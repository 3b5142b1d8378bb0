#include "bridge/agent_control.h"

#include <memory>
#include <utility>

#include "bridge/agent_outcome.h"
#include "bridge/agent_stop.h"
#include "bridge/command_order.h"
#include "bridge/report_reader.h"
#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace bridge {

NativePath agent_path() {
  NativePath exe = own_executable_path();
  auto path = sibling_path<PathChar>(exe, kAgentFileName, kNativePathStyle);
  if (!path) common::fatal("current_exe parent");
  return *path;
}

namespace {

constexpr const char* kNotStarted = "the agent could not be started";
constexpr const char* kClosing = "the program is closing";

// What try_start found: the life of the recorded agent, and whether this call started it; or no
// life and the cause why none could be started (failure then has the details).
struct Found {
  std::shared_ptr<AgentLife> life;
  bool started = false;
  const char* cause = kNotStarted;
};

// Starts and records an agent, with AGENT's lock held from the check to the stored record, so
// that nobody looking at AGENT sees a half-started agent; a fatal error on the way marks the
// lock broken.
Found try_start(const std::function<NativePath()>& locate, AgentLimits limits,
                std::string& failure) {
  auto agent = AGENT->lock();
  if (agent->has_value()) return Found{(*agent)->life, false};
  if (CLOSING.load()) return Found{nullptr, false, kClosing};
  NativePath path = locate();

  std::optional<SpawnedProcess> spawned = spawn_piped(path, &failure, AgentRun::lock);
  if (!spawned) return Found{};
  if (!spawned->input) common::fatal("stdin piped");
  if (!spawned->output) common::fatal("stdout piped");

  auto life = std::make_shared<AgentLife>();
  // std::function needs a copyable body; the shared pointer carries the one read end, which
  // closes with the body if the thread cannot be started.
  auto output = std::make_shared<PipeEnd>(std::move(spawned->output));
  common::spawn_detached([output, life] { read_agent_output(std::move(*output), life); });

  agent->emplace(AgentRecord{std::move(spawned->process), std::move(spawned->primary_thread),
                             std::move(spawned->input), life, std::move(path), limits});
  return Found{life, true};
}

void start_here(const std::function<NativePath()>& locate, StartDone done, AgentLimits limits) {
  std::string failure;
  Found found = try_start(locate, limits, failure);
  if (!found.life) {
    if (found.cause == kNotStarted) report_failed_start(found.cause, failure);
    if (done) done(StartOutcome{false, found.cause});
    return;
  }
  if (found.started) watch_for_ready(found.life, limits.ready);
  found.life->when_settled(std::move(done));
}

void stop_here() {
  std::optional<AgentRecord> record;
  {
    auto agent = AGENT->lock();
    if (!agent->has_value()) return;
    record.emplace(std::move(**agent));
    agent->reset();
  }
  record->life->ask_stop();
  record->life->refuse_pending_start();
  end_taken_agent(std::move(*record), Ending::stop);
}

}  // namespace

bool is_recorded(const AgentLife& life) {
  auto agent = AGENT->lock();
  return agent->has_value() && (*agent)->life.get() == &life;
}

std::optional<AgentRecord> take_agent_of(const AgentLife& life) {
  std::optional<AgentRecord> record;
  {
    auto agent = AGENT->lock();
    if (!agent->has_value() || (*agent)->life.get() != &life) return std::nullopt;
    record.emplace(std::move(**agent));
    agent->reset();
  }
  // Outside the lock, as the lock's waiters are told here: a lock ended before "ready" fails.
  record->life->ask_stop();
  record->life->refuse_pending_start();
  return record;
}

void start_agent(StartDone done) {
  start_agent_with(agent_path, std::move(done));
}

void start_agent_with(const std::function<NativePath()>& locate, StartDone done,
                      AgentLimits limits) {
  run_in_order_and_wait([&] { start_here(locate, std::move(done), limits); });
}

void stop_agent() {
  run_in_order_and_wait(stop_here);
}

void put_back_settings(const std::function<NativePath()>& locate, std::chrono::milliseconds limit) {
  run_in_order_and_wait([&] { put_back_from(locate ? locate() : agent_path(), limit); });
}

void put_back_settings_in_order() {
  run_in_order([] { put_back_from(agent_path(), kPutBackLimit); });
}

void stop_agents_at_exit() {
  CLOSING.store(true);
  // Without it the process ends and the agent, its input closed, restores by itself.
  run_in_order_and_wait_for(stop_here, kExitLimit);
}

}  // namespace bridge
