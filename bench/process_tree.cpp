#include "process_tree.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace bench {
namespace {

// The parent of pid from /proc/<pid>/stat (the field after the parenthesised name); 0 if gone.
pid_t parent_of(const std::string& pid) {
  // One line. Read through the stream, a process that exits meanwhile fails the read (ESRCH)
  // instead of throwing, as reading the buffer directly would.
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return 0;
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) return 0;
  std::istringstream rest(text.substr(end_of_name + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The value in kB of the line that starts with key in a /proc file; 0 if absent.
std::uint64_t kib_field(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

bool alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    children.emplace(parent_of(name), static_cast<pid_t>(std::stol(name)));
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

TreeMemory tree_memory(pid_t root) {
  TreeMemory memory;
  for (pid_t pid : process_tree(root)) {
    const std::string base = "/proc/" + std::to_string(pid);
    memory.rss_kib += kib_field(base + "/status", "VmRSS:");
    memory.pss_kib += kib_field(base + "/smaps_rollup", "Pss:");
    ++memory.processes;
  }
  return memory;
}

void end_tree(pid_t root) {
  const std::vector<pid_t> tree = process_tree(root);
  for (pid_t pid : tree) ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int status = 0;
  while (::waitpid(root, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (pid_t pid : tree) {
    if (pid != root && alive(pid)) ::kill(pid, SIGKILL);
  }
  if (::waitpid(root, &status, WNOHANG) == 0) {
    ::kill(root, SIGKILL);
    ::waitpid(root, &status, 0);
  }
}

}  // namespace bench
