#include <pthread.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace common {

struct JoinableThread::State {
  std::function<void()> body;
  std::string name;
  bool ended_normally = false;
  pthread_t thread{};
  bool joined = false;
};

namespace {

// What a detached thread takes over when it starts.
struct DetachedStart {
  std::function<void()> body;
  std::string name;
};

// Owns a pthread attribute object for the length of one start.
struct ThreadAttributes {
  pthread_attr_t attr{};
  int init_result = pthread_attr_init(&attr);
  ~ThreadAttributes() {
    if (init_result == 0) pthread_attr_destroy(&attr);
  }
};

// The kernel refuses a name of more than 15 bytes instead of cutting it.
constexpr std::size_t kNameBytes = 15;

void name_this_thread(const std::string& name) {
  if (name.empty()) return;
  std::size_t length = std::min(name.size(), kNameBytes);
  while (length < name.size() && length > 0 &&
         (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
    --length;  // the cut would split a character: cut before it
  }
  pthread_setname_np(pthread_self(), name.substr(0, length).c_str());
}

void* run_detached(void* raw) {
  const std::unique_ptr<DetachedStart> start(static_cast<DetachedStart*>(raw));
  name_this_thread(start->name);
  run_thread_body(start->body);
  return nullptr;
}

void* run_joinable(void* raw) {
  auto* state = static_cast<JoinableThread::State*>(raw);
  name_this_thread(state->name);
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

void spawn_detached(std::function<void()> body, std::size_t stack_bytes, const ThreadName& name) {
  auto start = std::make_unique<DetachedStart>(DetachedStart{std::move(body), name.text});
  pthread_t thread{};
  const int rc = start_thread(thread, stack_bytes, true, run_detached, start.get());
  if (rc != 0) fatal("failed to spawn thread: " + system_error_text(rc));
  start.release();  // the new thread owns it now
}

JoinableThread spawn_joinable(std::function<void()> body, std::size_t stack_bytes,
                              const char* on_error, const ThreadName& name) {
  auto state = std::make_unique<JoinableThread::State>();
  state->body = std::move(body);
  state->name = name.text;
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
