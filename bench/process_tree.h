// A started program and every process below it, found through /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace bench {

struct TreeMemory {
  std::uint64_t rss_kib = 0;  // VmRSS added up: shared pages count once per process
  std::uint64_t pss_kib = 0;  // Pss added up: shared pages split between their users
  std::size_t processes = 0;
};

std::vector<pid_t> process_tree(pid_t root);
TreeMemory tree_memory(pid_t root);

// SIGTERM to every process of the tree, SIGKILL to what is left after two seconds; reaps root.
void end_tree(pid_t root);

}  // namespace bench
