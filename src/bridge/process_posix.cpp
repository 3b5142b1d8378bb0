// The process seam on Linux: posix_spawn of the agent beside /proc/self/exe, pipes whose ends on
// our side are close-on-exec, waitpid for the exit, SIGKILL for an end by force.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/process.h"
#include "common/diag_flag.h"
#include "common/fatal.h"

extern char** environ;

namespace bridge {

const PathStyle kNativePathStyle = PathStyle::posix;
const PathChar* const kAgentFileName = "sparvel-hook";

void close_native_handle(HandleKind kind, std::intptr_t value) noexcept {
  // A process id has nothing to close: waiting for the exit is what releases it.
  if (kind == HandleKind::pipe) ::close(static_cast<int>(value));
}

NativePath own_executable_path() {
  std::vector<char> buffer(512);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) common::fatal("current_exe: " + common::last_system_error());
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return NativePath(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// Keeps a pipe end off descriptors 0 to 2, so that placing the agent's ends there can never
// overwrite another one of them.
bool lift_above_standard_fds(PipeEnd& end) {
  if (end.get() > 2) return true;
  int lifted = ::fcntl(static_cast<int>(end.get()), F_DUPFD_CLOEXEC, 3);
  if (lifted < 0) return false;
  end = PipeEnd(lifted);
  return true;
}

bool make_pipe(PipeEnd& read_end, PipeEnd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = PipeEnd(fds[0]);
  write_end = PipeEnd(fds[1]);
  return lift_above_standard_fds(read_end) && lift_above_standard_fds(write_end);
}

class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // The descriptor becomes target in the child; dup2 there drops its close-on-exec flag.
  bool place(const PipeEnd& end, int target) {
    return ok_ &&
           ::posix_spawn_file_actions_adddup2(&actions_, static_cast<int>(end.get()), target) == 0;
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

}  // namespace

namespace {

std::nullopt_t failed(const NativePath& path, int code, std::string* error) {
  if (error != nullptr) *error = path + ": " + common::system_error_text(code);
  return std::nullopt;
}

}  // namespace

namespace {

// Our environment without any SPARVEL_PUT_BACK of its own, with SPARVEL_PUT_BACK=1 for a put-back.
std::vector<std::string> agent_environment(AgentRun run) {
  const std::string prefix = std::string(common::kPutBackVariable) + "=";
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with(prefix)) continue;
    entries.emplace_back(*entry);
  }
  if (run == AgentRun::put_back) entries.push_back(prefix + "1");
  return entries;
}

}  // namespace

std::optional<SpawnedProcess> spawn_piped(const NativePath& path, std::string* error,
                                          AgentRun run) {
  PipeEnd child_input, input, output, child_output;
  if (!make_pipe(child_input, input) || !make_pipe(output, child_output)) {
    return failed(path, errno, error);
  }
  FileActions actions;
  if (!actions.place(child_input, STDIN_FILENO) || !actions.place(child_output, STDOUT_FILENO)) {
    return failed(path, ENOMEM, error);
  }
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  std::vector<std::string> environment = agent_environment(run);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (const int rc = ::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv, envp.data());
      rc != 0) {
    return failed(path, rc, error);
  }
  return SpawnedProcess{ProcessHandle(pid), ThreadHandle(), std::move(input), std::move(output)};
}

std::ptrdiff_t write_some(const PipeEnd& pipe, const char* data, std::size_t size) noexcept {
  // A write to a pipe whose reader is gone raises SIGPIPE on the writing thread. Block it for
  // this write and take back the one the write raised, so the failure is only EPIPE.
  sigset_t pipe_signal, previous, pending;
  ::sigemptyset(&pipe_signal);
  ::sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  ::sigpending(&pending);
  bool was_pending = ::sigismember(&pending, SIGPIPE) == 1;

  ssize_t written;
  do {
    written = ::write(static_cast<int>(pipe.get()), data, size);
  } while (written < 0 && errno == EINTR);

  if (written < 0 && errno == EPIPE && !was_pending) {
    timespec no_wait{};
    while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

namespace {

// Reaps the process if it has ended; nullopt while it runs.
std::optional<ProcessEnd> reap(const ProcessHandle& process, int options) noexcept {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(static_cast<pid_t>(process.get()), &status, options);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return std::nullopt;
  if (result < 0) return ProcessEnd{};
  if (WIFEXITED(status)) {
    return ProcessEnd{ProcessEnd::How::exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status)) {
    return ProcessEnd{ProcessEnd::How::signal, static_cast<std::uint32_t>(WTERMSIG(status))};
  }
  return ProcessEnd{};
}

}  // namespace

std::string describe_end(const ProcessEnd& end) {
  switch (end.how) {
    case ProcessEnd::How::exited:
      return "exited with code " + std::to_string(end.code);
    case ProcessEnd::How::signal: {
      const char* name = ::sigabbrev_np(static_cast<int>(end.code));
      return "ended by signal " + std::to_string(end.code) +
             (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
    }
    case ProcessEnd::How::unknown:
      break;
  }
  return "ended in a way that could not be learnt";
}

void wait_for_exit(const ProcessHandle& process) noexcept {
  reap(process, 0);
}

std::optional<ProcessEnd> wait_for_end_within(const ProcessHandle& process,
                                              std::chrono::milliseconds limit) noexcept {
  // waitpid has no time limit of its own; a look every few milliseconds costs nothing here.
  constexpr std::chrono::milliseconds kStep{5};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (std::optional<ProcessEnd> end = reap(process, WNOHANG)) return end;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kStep);
  }
}

void end_by_force(const ProcessHandle& process) noexcept {
  // The process has not been waited for, so its id still names it and nothing else.
  ::kill(static_cast<pid_t>(process.get()), SIGKILL);
}

common::ByteSource pipe_source(const PipeEnd& pipe) {
  return common::fd_source(static_cast<int>(pipe.get()));
}

}  // namespace bridge
