// The agent's own start and stop on the stand-in desktop, over the bridge's pipes: spawn to its
// "ready" line, then the stop line to its exit. The floor is the echo program on the same pipes.
#include <optional>
#include <string>

#include "bridge/agent_control.h"
#include "bridge/process.h"
#include "common/line_reader.h"
#include "process_bench.h"
#include "samples.h"

namespace bench {
namespace {

struct Cycle {
  double ready_ms = 0;
  double stop_ms = 0;
};

std::optional<Cycle> run_cycle(const bridge::NativePath& program) {
  const Clock::time_point started = Clock::now();
  std::optional<bridge::SpawnedProcess> spawned = bridge::spawn_piped(program);
  if (!spawned) return std::nullopt;
  common::LineReader reader(bridge::pipe_source(spawned->output));
  std::string line;
  bool ready = false;
  while (!ready && reader.next(line) == common::LineStatus::line) {
    ready = line.find("\"ready\"") != std::string::npos;
  }
  Cycle cycle{milliseconds_since(started), 0};
  const Clock::time_point stopping = Clock::now();
  bridge::write_all(spawned->input, bridge::kStopLine);
  spawned->input.reset();
  while (reader.next(line) == common::LineStatus::line) {
  }
  bridge::wait_for_exit(spawned->process);
  cycle.stop_ms = milliseconds_since(stopping);
  if (!ready) return std::nullopt;
  return cycle;
}

}  // namespace

int agent_cycles(const bridge::NativePath& agent, const bridge::NativePath& floor, int rounds) {
  std::vector<double> ready, stop, floor_ready, floor_stop;
  for (int round = 0; round <= rounds; ++round) {
    const std::optional<Cycle> a = run_cycle(agent);
    const std::optional<Cycle> b = run_cycle(floor);
    if (!a || !b) {
      std::fprintf(stderr, "a start/stop cycle failed (no ready line)\n");
      return 1;
    }
    if (round == 0) continue;  // warm-up: page cache, dynamic loader
    ready.push_back(a->ready_ms);
    stop.push_back(a->stop_ms);
    floor_ready.push_back(b->ready_ms);
    floor_stop.push_back(b->stop_ms);
  }
  print_figure("agent_start_to_ready", ready, floor_ready);
  print_figure("agent_stop_to_exit", stop, floor_stop);
  return 0;
}

}  // namespace bench
