// The process seam on Windows: CreateProcessW of sparvel-hook.exe beside our own executable, with
// anonymous pipes for its standard input and output and our standard error inherited;
// WaitForSingleObject for the exit, TerminateProcess for an end by force.
#ifndef UNICODE
#define UNICODE
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "bridge/process.h"
#include "common/fatal.h"
#include "common/wide_string.h"

namespace bridge {

const PathStyle kNativePathStyle = PathStyle::windows;
const PathChar* const kAgentFileName = L"sparvel-hook.exe";

namespace {

constexpr DWORD kPipeBufferBytes = 64 * 1024;

HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}
std::intptr_t as_value(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

// Our copy of a handle that goes to the agent; closed once the agent has its own.
using ChildEnd = OwnedHandle<HandleKind::pipe>;

// One pipe whose agent-side end is inheritable and whose end on our side is not.
bool make_pipe(PipeEnd& read_end, PipeEnd& write_end, bool ours_is_read) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_handle = nullptr;
  HANDLE write_handle = nullptr;
  if (!CreatePipe(&read_handle, &write_handle, &inheritable, kPipeBufferBytes)) return false;
  read_end = PipeEnd(as_value(read_handle));
  write_end = PipeEnd(as_value(write_handle));
  HANDLE ours = ours_is_read ? read_handle : write_handle;
  return SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0) != 0;
}

// An inheritable duplicate of our standard error; none when we have none.
ChildEnd inheritable_standard_error() {
  HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return ChildEnd();
  HANDLE duplicate = nullptr;
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, own, self, &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return ChildEnd();
  }
  return ChildEnd(as_value(duplicate));
}

// "<path>: <the system's last error>", the path in UTF-8.
std::nullopt_t failed(const NativePath& path, std::string* error) {
  if (error == nullptr) return std::nullopt;
  const std::string system = common::last_system_error();
  const std::u16string wide(path.begin(), path.end());
  *error = common::utf16_to_utf8(wide).value_or("sparvel-hook.exe") + ": " + system;
  return std::nullopt;
}

}  // namespace

void close_native_handle(HandleKind, std::intptr_t value) noexcept {
  CloseHandle(as_handle(value));
}

NativePath own_executable_path() {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) common::fatal("current_exe: " + common::last_system_error());
    if (length < size) return NativePath(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<SpawnedProcess> spawn_piped(const NativePath& path, std::string* error) {
  PipeEnd child_input, input, output, child_output;
  if (!make_pipe(child_input, input, false) || !make_pipe(output, child_output, true)) {
    return failed(path, error);
  }
  ChildEnd child_error = inheritable_standard_error();

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = as_handle(child_input.get());
  startup.hStdOutput = as_handle(child_output.get());
  startup.hStdError = child_error ? as_handle(child_error.get()) : nullptr;

  std::wstring command_line = L"\"" + path + L"\"";
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &created)) {
    return failed(path, error);
  }
  // Our copies of the agent's ends close on the way out: from then on the agent holds the only
  // ones, so closing our input end is its end of input and its exit is our end of output.
  return SpawnedProcess{ProcessHandle(as_value(created.hProcess)),
                        ThreadHandle(as_value(created.hThread)), std::move(input),
                        std::move(output)};
}

std::ptrdiff_t write_some(const PipeEnd& pipe, const char* data, std::size_t size) noexcept {
  DWORD written = 0;
  DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!WriteFile(as_handle(pipe.get()), data, chunk, &written, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(written);
}

ExitCheck check_exit(const ProcessHandle& process) noexcept {
  DWORD result = WaitForSingleObject(as_handle(process.get()), 0);
  if (result == WAIT_TIMEOUT) return ExitCheck::running;
  if (result != WAIT_OBJECT_0) return ExitCheck::failed;
  DWORD exit_code = 0;
  GetExitCodeProcess(as_handle(process.get()), &exit_code);
  return ExitCheck::exited;
}

void wait_for_exit(const ProcessHandle& process) noexcept {
  WaitForSingleObject(as_handle(process.get()), INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(as_handle(process.get()), &exit_code);
}

bool wait_for_exit_within(const ProcessHandle& process, std::chrono::milliseconds limit) noexcept {
  const auto count = limit.count() < 0 ? 0 : limit.count();
  const DWORD wait = count >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(count);
  if (WaitForSingleObject(as_handle(process.get()), wait) == WAIT_TIMEOUT) return false;
  DWORD exit_code = 0;
  GetExitCodeProcess(as_handle(process.get()), &exit_code);
  return true;
}

void end_by_force(const ProcessHandle& process) noexcept {
  constexpr UINT kEndedByForce = 1;
  TerminateProcess(as_handle(process.get()), kEndedByForce);
}

common::ByteSource pipe_source(const PipeEnd& pipe) {
  return common::handle_source(as_handle(pipe.get()));
}

}  // namespace bridge
