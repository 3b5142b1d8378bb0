// Runs build/bin/sparvel-hook and sparvel-simdesk as separate processes on a temporary stand-in
// desktop, the way the main program and a user would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace harness {

using namespace std::chrono_literals;

// How long a wait may last before the test gives up on it: far beyond what a loaded two-core
// machine needs, so that only a hang reaches it.
inline constexpr std::chrono::seconds kPatience{60};

struct ToolResult {
  int exit_code;
  std::string output;
};

// A fresh desktop in its own temporary directory, set up with `init`; removed at the end.
class SimDesk {
 public:
  SimDesk();
  ~SimDesk();
  SimDesk(const SimDesk&) = delete;
  SimDesk& operator=(const SimDesk&) = delete;

  const std::string& dir() const { return dir_; }

  // Runs sparvel-simdesk with args; fails the test when it does not end with exit code 0.
  std::string tool(const std::vector<std::string>& args, const std::string& input = "") const;
  ToolResult tool_result(const std::vector<std::string>& args, const std::string& input = "") const;

  nlohmann::json show() const;
  std::vector<std::string> lines_of(const std::vector<std::string>& args) const;

 private:
  std::string dir_;
};

// sparvel-hook with piped standard input and output, the given SPARVEL_DIAG (unset when nullopt)
// and the extra variables ("NAME=value"). A process still running at the end is killed.
class Agent {
 public:
  Agent(const SimDesk& desk, std::optional<std::string> diag = std::nullopt,
        const std::vector<std::string>& extra = {});
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  void write(const std::string& bytes);
  void close_input();
  void close_output();

  // The next report line without its "\n"; nullopt at the end of output or after the timeout.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = kPatience);
  // Every line up to the end of output.
  std::vector<std::string> read_to_end(std::chrono::milliseconds timeout = kPatience);
  // Reads the "ready" line; fails the test when something else comes first.
  void expect_ready();

  // Exit code, 128 + signal for a signal, nullopt while still running after the timeout.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = kPatience);
  void kill_now();
  std::string error_output() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string error_path_;
  std::string buffered_;
  std::optional<int> exit_code_;
};

}  // namespace harness
