#include <pthread.h>

#include <memory>
#include <utility>

#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace common {

struct JoinableThread::State {
  std::function<void()> body;
  bool ended_normally = false;
  pthread_t thread{};
  bool joined = false;
};

namespace {

// Owns a pthread attribute object for the length of one start.
struct ThreadAttributes {
  pthread_attr_t attr{};
  int init_result = pthread_attr_init(&attr);
  ~ThreadAttributes() {
    if (init_result == 0) pthread_attr_destroy(&attr);
  }
};

void* run_detached(void* raw) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  run_thread_body(*body);
  return nullptr;
}

void* run_joinable(void* raw) {
  auto* state = static_cast<JoinableThread::State*>(raw);
  state->ended_normally = run_thread_body(state->body);
  return nullptr;
}

// Starts entry(argument) with the given stack size; answers 0 or the system's error number.
int start_thread(pthread_t& thread, std::size_t stack_bytes, bool detached, void* (*entry)(void*),
                 void* argument) {
  ThreadAttributes attributes;
  if (attributes.init_result != 0) return attributes.init_result;
  if (const int rc = pthread_attr_setstacksize(&attributes.attr, stack_bytes); rc != 0) return rc;
  const int state = detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE;
  if (const int rc = pthread_attr_setdetachstate(&attributes.attr, state); rc != 0) return rc;
  return pthread_create(&thread, &attributes.attr, entry, argument);
}

}  // namespace

void spawn_detached(std::function<void()> body, std::size_t stack_bytes) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread{};
  const int rc = start_thread(thread, stack_bytes, true, run_detached, owned.get());
  if (rc != 0) fatal("failed to spawn thread: " + system_error_text(rc));
  owned.release();  // the new thread owns the body now
}

JoinableThread spawn_joinable(std::function<void()> body, std::size_t stack_bytes,
                              const char* on_error) {
  auto state = std::make_unique<JoinableThread::State>();
  state->body = std::move(body);
  const int rc = start_thread(state->thread, stack_bytes, false, run_joinable, state.get());
  if (rc != 0) fatal(std::string(on_error) + ": " + system_error_text(rc));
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
  if (!state_->joined) {
    pthread_join(state_->thread, nullptr);
    state_->joined = true;
  }
  return state_->ended_normally;
}

}  // namespace common
