// Processes as the journal's hold records them, on Windows: a process id with the process's
// creation time, and its parent from the process snapshot (Windows keeps the id of the process
// that created it, which may have ended since).
#include "agent/os.h"  // first: it names constants that <windows.h> defines as macros

#include <windows.h>

#include <tlhelp32.h>

#include <memory>

namespace os {
namespace {

struct HandleClose {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

Handle open_process(DWORD access, std::uint32_t pid) {
  return Handle(OpenProcess(access, FALSE, pid));
}

// The creation time of a process that is still running; nothing once it has ended.
std::optional<std::uint64_t> running_since(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code) || code != STILL_ACTIVE) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

std::optional<std::uint64_t> started(std::uint32_t pid) {
  const Handle process = open_process(PROCESS_QUERY_LIMITED_INFORMATION, pid);
  if (!process) return std::nullopt;
  return running_since(process.get());
}

// The id of the process that created pid, as the snapshot has it.
std::optional<std::uint32_t> parent_id(std::uint32_t pid) {
  const HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
  const Handle snapshot(raw);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == pid) return entry.th32ParentProcessID;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProcessMark> current_process_mark() {
  const std::optional<std::uint64_t> since = running_since(GetCurrentProcess());
  if (!since) return std::nullopt;
  return ProcessMark{GetCurrentProcessId(), *since};
}

std::optional<ProcessMark> parent_process_mark() {
  const std::optional<std::uint32_t> parent = parent_id(GetCurrentProcessId());
  const std::optional<ProcessMark> self = current_process_mark();
  if (!parent || !self) return std::nullopt;
  const std::optional<std::uint64_t> since = started(*parent);
  // A process created after this one took the id of a parent that has already ended.
  if (!since || *since > self->started) return std::nullopt;
  return ProcessMark{*parent, *since};
}

std::optional<ProcessNow> look_up_process(std::uint32_t pid) {
  const std::optional<std::uint64_t> since = started(pid);
  if (!since) return std::nullopt;
  return ProcessNow{*since, parent_id(pid).value_or(0)};
}

bool end_process(const ProcessMark& process) {
  // The handle keeps the id from passing to another process between the look and the end.
  const Handle handle =
      open_process(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, process.pid);
  if (!handle || running_since(handle.get()) != process.started) return false;
  constexpr UINT kEndedAsAnOrphan = 102;
  return TerminateProcess(handle.get(), kEndedAsAnOrphan) != 0;
}

}  // namespace os
