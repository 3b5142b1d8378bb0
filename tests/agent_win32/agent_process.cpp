#include "agent_process.h"

#include <chrono>

namespace agent_win32_test {
namespace {

constexpr auto kOutputTimeout = std::chrono::seconds(30);
constexpr DWORD kExitTimeoutMs = 30000;

std::wstring agent_path() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"sparvel-hook.exe";
}

}  // namespace

HWND find_session_window() {
  return FindWindowW(L"SparvelSidecarWts", nullptr);
}

std::optional<LRESULT> send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 10000, &result)) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(result);
}

void HandleCloser::operator()(HANDLE handle) const noexcept {
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

AgentProcess::AgentProcess() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!CreatePipe(&in_read, &in_write, &inheritable, 0)) return;
  const Handle child_in(in_read);
  input_.reset(in_write);
  if (!CreatePipe(&out_read, &out_write, &inheritable, 0)) return;
  const Handle child_out(out_write);
  output_.reset(out_read);
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + agent_path() + L"\"";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return;
  }
  process_.reset(info.hProcess);
  CloseHandle(info.hThread);
  // The child's pipe ends close here, so the agent's exit ends our reads.
  reader_ = std::thread([this] { collect_output(); });
}

AgentProcess::~AgentProcess() {
  input_.reset();
  if (process_ && WaitForSingleObject(process_.get(), kExitTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process_.get(), 1);
  }
  if (reader_.joinable()) reader_.join();
}

bool AgentProcess::wait_for_output(const std::string& text) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kOutputTimeout, [&] {
    return ended_ || collected_.find(text) != std::string::npos;
  }) && collected_.find(text) != std::string::npos;
}

void AgentProcess::write(const std::string& text) {
  DWORD written = 0;
  WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void AgentProcess::hold_output(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
  changed_.notify_all();
}

void AgentProcess::kill() {
  TerminateProcess(process_.get(), 1);
  WaitForSingleObject(process_.get(), kExitTimeoutMs);
}

std::optional<DWORD> AgentProcess::wait_exit() {
  if (WaitForSingleObject(process_.get(), kExitTimeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

std::string AgentProcess::all_output() {
  if (reader_.joinable()) reader_.join();
  return collected_;
}

void AgentProcess::collect_output() {
  char buffer[4096];
  DWORD count = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !held_; });
    }
    if (!ReadFile(output_.get(), buffer, sizeof buffer, &count, nullptr) || count == 0) break;
    std::lock_guard lock(mutex_);
    collected_.append(buffer, count);
    changed_.notify_all();
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

}  // namespace agent_win32_test
