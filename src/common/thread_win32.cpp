#include <windows.h>

#include <memory>
#include <optional>
#include <utility>

#include "common/fatal.h"
#include "common/thread_spawn.h"
#include "common/wide_string.h"

namespace common {

struct JoinableThread::State {
  std::function<void()> body;
  std::string name;
  bool ended_normally = false;
  HANDLE thread = nullptr;
};

namespace {

// What a detached thread takes over when it starts.
struct DetachedStart {
  std::function<void()> body;
  std::string name;
};

// SetThreadDescription exists from Windows 10 version 1607 on; looking it up keeps the program
// starting where it is missing.
void name_this_thread(const std::string& name) {
  if (name.empty()) return;
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
  const std::optional<std::u16string> wide = utf8_to_utf16(name);
  if (found == nullptr || !wide) return;
  const auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void (*)()>(found));
  set(GetCurrentThread(), reinterpret_cast<PCWSTR>(wide->c_str()));
}

DWORD WINAPI run_detached(void* raw) {
  const std::unique_ptr<DetachedStart> start(static_cast<DetachedStart*>(raw));
  name_this_thread(start->name);
  run_thread_body(start->body);
  return 0;
}

DWORD WINAPI run_joinable(void* raw) {
  auto* state = static_cast<JoinableThread::State*>(raw);
  name_this_thread(state->name);
  state->ended_normally = run_thread_body(state->body);
  return 0;
}

// The size reserves address space for the stack; pages are committed as the stack grows.
HANDLE start_thread(std::size_t stack_bytes, LPTHREAD_START_ROUTINE entry, void* argument) {
  return CreateThread(nullptr, stack_bytes, entry, argument, STACK_SIZE_PARAM_IS_A_RESERVATION,
                      nullptr);
}

}  // namespace

void spawn_detached(std::function<void()> body, std::size_t stack_bytes, const ThreadName& name) {
  auto start = std::make_unique<DetachedStart>(DetachedStart{std::move(body), name.text});
  const HANDLE thread = start_thread(stack_bytes, run_detached, start.get());
  if (thread == nullptr) fatal("failed to spawn thread: " + last_system_error());
  start.release();  // the new thread owns it now
  CloseHandle(thread);
}

JoinableThread spawn_joinable(std::function<void()> body, std::size_t stack_bytes,
                              const char* on_error, const ThreadName& name) {
  auto state = std::make_unique<JoinableThread::State>();
  state->body = std::move(body);
  state->name = name.text;
  state->thread = start_thread(stack_bytes, run_joinable, state.get());
  if (state->thread == nullptr) fatal(std::string(on_error) + ": " + last_system_error());
  return JoinableThread(std::move(state));
}

JoinableThread::JoinableThread(std::unique_ptr<State> state) : state_(std::move(state)) {}
JoinableThread::JoinableThread(JoinableThread&&) noexcept = default;

JoinableThread& JoinableThread::operator=(JoinableThread&& other) noexcept {
  if (this != &other) {
    if (state_) join();
    state_ = std::move(other.state_);
  }
  return *this;
}

JoinableThread::~JoinableThread() {
  if (state_) join();
}

bool JoinableThread::join() {
  if (!state_) return false;
  if (state_->thread != nullptr) {
    WaitForSingleObject(state_->thread, INFINITE);
    CloseHandle(state_->thread);
    state_->thread = nullptr;
  }
  return state_->ended_normally;
}

}  // namespace common
