// The process seam on Windows: CreateProcessW of sparvel-hook.exe beside our own executable, with
// anonymous pipes for its standard input and output and our standard error inherited;
// WaitForSingleObject for the exit, TerminateProcess for an end by force.
#ifndef UNICODE
#define UNICODE
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/process.h"
#include "common/diag_flag.h"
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

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A variable's name: up to the first "=" after its first character (the drives' current
// directories are kept in variables named "=C:").
std::wstring_view name_of(std::wstring_view entry) {
  const std::size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals == std::wstring_view::npos ? entry.size() : equals);
}

// Our environment block without any SPARVEL_PUT_BACK of its own, with SPARVEL_PUT_BACK=1 for a
// put-back, sorted by name as Windows wants a block that is passed on; empty when our own
// block cannot be had.
std::wstring agent_environment(AgentRun run) {
  const std::wstring variable(
      common::kPutBackVariable,
      common::kPutBackVariable + std::char_traits<char>::length(common::kPutBackVariable));
  std::vector<std::wstring> entries;
  wchar_t* own = GetEnvironmentStringsW();
  if (own == nullptr) return {};
  for (const wchar_t* at = own; *at != L'\0'; at += std::wcslen(at) + 1) {
    if (!same_name(name_of(at), variable)) entries.emplace_back(at);
  }
  FreeEnvironmentStringsW(own);
  if (run == AgentRun::put_back) entries.push_back(variable + L"=1");
  std::stable_sort(
      entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view x = name_of(a), y = name_of(b);
        return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                    static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
      });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  if (entries.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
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

std::optional<SpawnedProcess> spawn_piped(const NativePath& path, std::string* error,
                                          AgentRun run) {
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
  std::wstring environment = agent_environment(run);
  if (environment.empty()) return failed(path, error);
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                      &created)) {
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

namespace {

ProcessEnd end_of(const ProcessHandle& process) {
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(as_handle(process.get()), &exit_code)) return ProcessEnd{};
  return ProcessEnd{ProcessEnd::How::exited, exit_code};
}

// The exceptions a crashed program's exit code most often names.
const char* exception_name(std::uint32_t code) {
  switch (code) {
    case 0xC0000005u:
      return "an access violation";
    case 0xC00000FDu:
      return "a stack overflow";
    case 0xC0000409u:
      return "a fast fail or stack buffer overrun";
    case 0xC000001Du:
      return "an illegal instruction";
    case 0xC0000094u:
      return "an integer division by zero";
    default:
      return nullptr;
  }
}

}  // namespace

std::string describe_end(const ProcessEnd& end) {
  if (end.how != ProcessEnd::How::exited) return "ended in a way that could not be learnt";
  // Exception codes and other status values have the top bit set; they read best in hex.
  if (end.code < 0x80000000u) return "exited with code " + std::to_string(end.code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(end.code));
  const char* name = exception_name(end.code);
  return std::string("exited with code ") + hex + (name ? std::string(" (") + name + ")" : "");
}

void wait_for_exit(const ProcessHandle& process) noexcept {
  WaitForSingleObject(as_handle(process.get()), INFINITE);
}

std::optional<ProcessEnd> wait_for_end_within(const ProcessHandle& process,
                                              std::chrono::milliseconds limit) noexcept {
  const auto count = limit.count() < 0 ? 0 : limit.count();
  const DWORD wait = count >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(count);
  const DWORD result = WaitForSingleObject(as_handle(process.get()), wait);
  if (result == WAIT_TIMEOUT) return std::nullopt;
  if (result != WAIT_OBJECT_0) return ProcessEnd{};
  return end_of(process);
}

void end_by_force(const ProcessHandle& process) noexcept {
  constexpr UINT kEndedByForce = 1;
  TerminateProcess(as_handle(process.get()), kEndedByForce);
}

common::ByteSource pipe_source(const PipeEnd& pipe) {
  return common::handle_source(as_handle(pipe.get()));
}

}  // namespace bridge
