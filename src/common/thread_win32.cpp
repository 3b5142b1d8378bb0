#include <windows.h>

#include <memory>
#include <utility>

#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace common {

struct JoinableThread::State {
  std::function<void()> body;
  bool ended_normally = false;
  HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI run_detached(void* raw) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  run_thread_body(*body);
  return 0;
}

DWORD WINAPI run_joinable(void* raw) {
  auto* state = static_cast<JoinableThread::State*>(raw);
  state->ended_normally = run_thread_body(state->body);
  return 0;
}

// The size reserves address space for the stack; pages are committed as the stack grows.
HANDLE start_thread(std::size_t stack_bytes, LPTHREAD_START_ROUTINE entry, void* argument) {
  return CreateThread(nullptr, stack_bytes, entry, argument, STACK_SIZE_PARAM_IS_A_RESERVATION,
                      nullptr);
}

}  // namespace

void spawn_detached(std::function<void()> body, std::size_t stack_bytes) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const HANDLE thread = start_thread(stack_bytes, run_detached, owned.get());
  if (thread == nullptr) fatal("failed to spawn thread: " + last_system_error());
  owned.release();  // the new thread owns the body now
  CloseHandle(thread);
}

JoinableThread spawn_joinable(std::function<void()> body, std::size_t stack_bytes,
                              const char* on_error) {
  auto state = std::make_unique<JoinableThread::State>();
  state->body = std::move(body);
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
