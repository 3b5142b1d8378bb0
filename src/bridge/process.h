// The process seam of the bridge: start the agent with piped standard input and output and the
// inherited standard error, write to it, wait for it, end it by force. process_posix.cpp and
// process_win32.cpp implement it; the build links exactly one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/agent_path.h"
#include "common/line_reader.h"

namespace bridge {

// Paths stay in the platform's own encoding from the executable's path to the process creation.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using NativePath = std::basic_string<PathChar>;

extern const PathStyle kNativePathStyle;
extern const PathChar* const kAgentFileName;

enum class HandleKind { pipe, process, thread };

// Closes one platform handle by the platform's rule for its kind.
void close_native_handle(HandleKind kind, std::intptr_t value) noexcept;

// Sole owner of one platform handle (a descriptor or process id natively, a HANDLE on Windows).
template <HandleKind Kind>
class OwnedHandle {
 public:
  static constexpr std::intptr_t kNone = -1;

  OwnedHandle() = default;
  explicit OwnedHandle(std::intptr_t value) : value_(value) {}
  OwnedHandle(OwnedHandle&& other) noexcept : value_(std::exchange(other.value_, kNone)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, kNone);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  std::intptr_t get() const { return value_; }
  explicit operator bool() const { return value_ != kNone; }
  void reset() noexcept {
    if (value_ != kNone) close_native_handle(Kind, std::exchange(value_, kNone));
  }

 private:
  std::intptr_t value_ = kNone;
};

using PipeEnd = OwnedHandle<HandleKind::pipe>;
using ProcessHandle = OwnedHandle<HandleKind::process>;
using ThreadHandle = OwnedHandle<HandleKind::thread>;

// What a successful creation hands over: the process, its first thread, and our ends of its
// standard input (write end) and standard output (read end). Neither of our ends is inherited.
struct SpawnedProcess {
  ProcessHandle process;
  ThreadHandle primary_thread;
  PipeEnd input;
  PipeEnd output;
};

// The full path of the running executable; fatal "current_exe: <system error>" when it cannot
// be had.
NativePath own_executable_path();

// What an agent is started for: a lock, or only to put back what a settings journal holds.
enum class AgentRun { lock, put_back };

// Starts path with no arguments, the caller's environment and current directory. The environment
// never holds SPARVEL_PUT_BACK from the caller's: a put_back start gets SPARVEL_PUT_BACK=1, a lock
// none. nullopt on any failure, with "<path>: <system error>" in error when it is given; nothing
// of a failed attempt is left open.
std::optional<SpawnedProcess> spawn_piped(const NativePath& path, std::string* error = nullptr,
                                          AgentRun run = AgentRun::lock);

// Writes what one call takes: the count (> 0), or <= 0 on a failure. A reader that is gone is a
// failure, never a signal that ends this process.
std::ptrdiff_t write_some(const PipeEnd& pipe, const char* data, std::size_t size) noexcept;

// Writes all of bytes unless a write fails or takes nothing; answers whether all went out.
inline bool write_all(const PipeEnd& pipe, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    std::ptrdiff_t taken = write_some(pipe, bytes.data(), bytes.size());
    if (taken <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(taken));
  }
  return true;
}

// How a process ended, as far as its parent can learn it.
struct ProcessEnd {
  enum class How { exited, signal, unknown };
  How how = How::unknown;
  std::uint32_t code = 0;  // the exit code, or the signal's number
  friend bool operator==(const ProcessEnd&, const ProcessEnd&) = default;
};

// Whether the process ended as a program that finished: exit code 0.
inline bool ended_with_success(const ProcessEnd& end) {
  return end.how == ProcessEnd::How::exited && end.code == 0;
}

// "exited with code 3", "ended by signal 11 (SIGSEGV)", "exited with code 0xC0000005 (an access
// violation)", in the platform's terms.
std::string describe_end(const ProcessEnd& end);

// Waits at most limit for the process to end; nullopt while it still runs. A failed wait counts as
// an end of unknown kind, as nothing more can be learnt of it. Once it has answered an end, the
// process is not to be waited for again.
std::optional<ProcessEnd> wait_for_end_within(const ProcessHandle& process,
                                              std::chrono::milliseconds limit) noexcept;

// Waits without a time limit for the process to exit; failures are dropped.
void wait_for_exit(const ProcessHandle& process) noexcept;

// Ends the process at once, without its own clean-up (SIGKILL, TerminateProcess); failures are
// dropped. Only for a process not yet waited for.
void end_by_force(const ProcessHandle& process) noexcept;

// Reads the pipe's bytes for a line reader; the pipe stays owned by the caller.
common::ByteSource pipe_source(const PipeEnd& pipe);

}  // namespace bridge
