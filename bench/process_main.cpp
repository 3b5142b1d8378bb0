// sparvel-bench-process: the process figures. It must sit beside sparvel-hook, where the bridge
// looks for the agent.
//   sparvel-bench-process agent <floor program> <rounds>
//   sparvel-bench-process bridge <floor program> <rounds>
//   sparvel-bench-process keys <count>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bridge/agent_control.h"
#include "process_bench.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sparvel-bench-process agent|bridge <floor program> <rounds>\n"
               "       sparvel-bench-process keys <count>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  if (mode == "keys") return bench::key_latencies(std::atoi(argv[2]));
  if (argc < 4) return usage();
  const bridge::NativePath floor = std::filesystem::absolute(argv[2]).string();
  const int rounds = std::atoi(argv[3]);
  if (mode == "agent") return bench::agent_cycles(bridge::agent_path(), floor, rounds);
  if (mode == "bridge") return bench::bridge_round_trips(floor, rounds);
  return usage();
}
