#include "process_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace harness {

namespace {

// Paths of the programs under test, given by the build.
constexpr const char* kAgentPath = SPARVEL_HOOK_PATH;
constexpr const char* kToolPath = SPARVEL_SIMDESK_PATH;

std::vector<std::string> environment_with(const std::string& dir,
                                          const std::optional<std::string>& diag) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("SPARVEL_SIMDESK=", 0) == 0 || text.rfind("SPARVEL_DIAG=", 0) == 0 ||
        text.rfind("SPARVEL_PUT_BACK=", 0) == 0) {
      continue;
    }
    env.push_back(text);
  }
  env.push_back("SPARVEL_SIMDESK=" + dir);
  if (diag) env.push_back("SPARVEL_DIAG=" + *diag);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe failed";
    read = fds[0];
    write = fds[1];
  }
};

// Starts program with the pipes as standard input and output and error_path as standard error.
pid_t spawn(const char* program, std::vector<std::string> args, std::vector<std::string> env,
            int in, int out, const std::string& error_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  args.insert(args.begin(), program);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) ADD_FAILURE() << "cannot start " << program << ": " << failed;
  return pid;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each agent writes its standard error to a file of its own, so two on one desktop keep theirs.
int agents_started = 0;

int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

SimDesk::SimDesk() {
  // Writing to an agent that has already ended must fail, not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  std::string pattern = (std::filesystem::temp_directory_path() / "sparvel-agent-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  dir_ = pattern;
  tool({"init"});
}

SimDesk::~SimDesk() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

ToolResult SimDesk::tool_result(const std::vector<std::string>& args,
                                const std::string& input) const {
  Pipe in;
  Pipe out;
  const std::string error_path = dir_ + "/tool-stderr";
  const pid_t pid =
      spawn(kToolPath, args, environment_with(dir_, std::nullopt), in.read, out.write, error_path);
  ::close(in.read);
  ::close(out.write);
  write_all(in.write, input);
  ::close(in.write);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out.read, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out.read);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {exit_code_of(status), output + read_file(error_path)};
}

std::string SimDesk::tool(const std::vector<std::string>& args, const std::string& input) const {
  ToolResult result = tool_result(args, input);
  std::string command;
  for (const std::string& arg : args) command += " " + arg;
  EXPECT_EQ(result.exit_code, 0) << "sparvel-simdesk" << command << ": " << result.output;
  return result.output;
}

nlohmann::json SimDesk::show() const {
  const nlohmann::json state = nlohmann::json::parse(tool({"show"}), nullptr, false);
  EXPECT_FALSE(state.is_discarded()) << "show printed no JSON";
  return state;
}

std::vector<std::string> SimDesk::lines_of(const std::vector<std::string>& args) const {
  std::vector<std::string> lines;
  std::istringstream text(tool(args));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

Agent::Agent(const SimDesk& desk, std::optional<std::string> diag,
             const std::vector<std::string>& extra)
    : error_path_(desk.dir() + "/agent-stderr-" + std::to_string(++agents_started)) {
  Pipe in;
  Pipe out;
  std::vector<std::string> env = environment_with(desk.dir(), diag);
  env.insert(env.end(), extra.begin(), extra.end());
  pid_ = spawn(kAgentPath, {}, env, in.read, out.write, error_path_);
  ::close(in.read);
  ::close(out.write);
  input_ = in.write;
  output_ = out.read;
}

Agent::~Agent() {
  close_input();
  close_output();
  if (!wait_exit(5s)) kill_now();
}

void Agent::write(const std::string& bytes) {
  write_all(input_, bytes);
}

void Agent::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void Agent::close_output() {
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

std::optional<std::string> Agent::read_line(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (output_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n == 0) return std::nullopt;
    if (n > 0) buffered_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::vector<std::string> Agent::read_to_end(std::chrono::milliseconds timeout) {
  std::vector<std::string> lines;
  while (std::optional<std::string> line = read_line(timeout)) lines.push_back(*line);
  return lines;
}

void Agent::expect_ready() {
  ASSERT_EQ(read_line(), R"({"event":"ready"})");
}

std::optional<int> Agent::wait_exit(std::chrono::milliseconds timeout) {
  if (exit_code_ || pid_ < 0) return exit_code_;
  const auto until = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = exit_code_of(status);
      return exit_code_;
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < until);
  return std::nullopt;
}

void Agent::kill_now() {
  if (exit_code_ || pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  exit_code_ = exit_code_of(status);
}

std::string Agent::error_output() const {
  return read_file(error_path_);
}

}  // namespace harness
