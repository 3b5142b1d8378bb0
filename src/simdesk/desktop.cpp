#include "simdesk/desktop.h"

#include <sys/types.h>
#include <unistd.h>

#include <set>
#include <utility>
#include <vector>

#include "simdesk/logs.h"
#include "simdesk/paths.h"

namespace simdesk {
namespace {

// Every live desktop, so that a thread's end reaches the ones it used.
struct Registry {
  std::mutex mutex;
  std::set<Desktop*> desktops;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

struct ThreadExit {
  std::uint32_t thread;
  ~ThreadExit() {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    for (Desktop* desktop : r.desktops) desktop->thread_ended(thread);
  }
};

void watch_thread_end() {
  thread_local ThreadExit watcher{current_thread_id()};
}

}  // namespace

std::uint32_t current_thread_id() {
  return static_cast<std::uint32_t>(::gettid());
}

Desktop::Desktop(std::filesystem::path dir) : dir_(std::move(dir)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.desktops.insert(this);
}

Desktop::~Desktop() {
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.desktops.erase(this);
  }
  std::unique_ptr<Listener> retired;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    retired = std::move(listener_);
  }
}

std::shared_ptr<ThreadQueue> Desktop::queue_of_current() {
  watch_thread_end();
  std::lock_guard<std::mutex> hold(mutex_);
  auto& queue = queues_[current_thread_id()];
  if (!queue) queue = std::make_shared<ThreadQueue>();
  return queue;
}

std::unique_ptr<Listener> Desktop::refresh_listener() {
  bool needed = keyboard_ || mouse_;
  for (const auto& [handle, window] : windows_) needed = needed || window.notify;
  if (needed && !listener_) {
    ensure_desk_dir(dir_);
    listener_ = std::make_unique<Listener>(
        dir_ / kSocketFile,
        [this](const nlohmann::json& request, const std::atomic<bool>& stopping) {
          return handle_request(request, stopping);
        });
  }
  if (!needed) return std::move(listener_);
  return nullptr;
}

void Desktop::install_keyboard_hook(KeyboardProc proc) {
  queue_of_current();
  std::lock_guard<std::mutex> hold(mutex_);
  keyboard_ = Hook{.thread = current_thread_id(), .keyboard = proc};
  refresh_listener();
}

void Desktop::install_mouse_hook(MouseProc proc) {
  queue_of_current();
  std::lock_guard<std::mutex> hold(mutex_);
  mouse_ = Hook{.thread = current_thread_id(), .mouse = proc};
  refresh_listener();
}

bool Desktop::register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk) {
  queue_of_current();
  std::lock_guard<std::mutex> hold(mutex_);
  return hotkeys_.add(
      HotKey{.id = id, .modifiers = modifiers, .vk = vk, .thread = current_thread_id()});
}

bool Desktop::unregister_hotkey(int id) {
  std::lock_guard<std::mutex> hold(mutex_);
  return hotkeys_.remove(current_thread_id(), id);
}

bool Desktop::register_class(const std::u16string& name, WindowProc proc) {
  std::lock_guard<std::mutex> hold(mutex_);
  return classes_.emplace(name, proc).second;
}

void* Desktop::create_window(const std::u16string& class_name, bool top_level) {
  queue_of_current();
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = classes_.find(class_name);
  if (it == classes_.end()) return nullptr;
  void* handle = reinterpret_cast<void*>(next_window_);
  next_window_ += 0x10;
  windows_[handle] = Window{.class_name = class_name,
                            .thread = current_thread_id(),
                            .proc = it->second,
                            .top_level = top_level};
  return handle;
}

bool Desktop::destroy_window(void* window) {
  std::unique_ptr<Listener> retired;
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.thread != current_thread_id()) return false;
  windows_.erase(it);
  retired = refresh_listener();
  return true;
}

bool Desktop::register_session_notification(void* window) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  it->second.notify = true;
  refresh_listener();
  return true;
}

bool Desktop::unregister_session_notification(void* window) {
  std::unique_ptr<Listener> retired;
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.notify) return false;
  it->second.notify = false;
  retired = refresh_listener();
  return true;
}

int Desktop::get_message(ThreadMessage& out) {
  std::shared_ptr<ThreadQueue> queue = queue_of_current();
  mark_handled(std::exchange(queue->current, nullptr));
  for (;;) {
    QueueItem item = queue->pop();
    if (auto* input = std::get_if<InputItem>(&item)) {
      run_input(*input);
      continue;
    }
    PostedMessage& posted = std::get<PostedMessage>(item);
    out = ThreadMessage{posted.message, posted.wparam, posted.lparam, posted.window};
    if (posted.message == kWmQuit) {
      mark_handled(posted.handled);
      return 0;
    }
    queue->current = std::move(posted.handled);
    return 1;
  }
}

void Desktop::dispatch(const ThreadMessage& message) {
  WindowProc proc = nullptr;
  std::shared_ptr<ThreadQueue> queue = queue_of_current();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = windows_.find(message.window);
    if (it != windows_.end()) proc = it->second.proc;
  }
  if (proc != nullptr) proc(message.window, message.message, message.wparam, message.lparam);
  mark_handled(std::exchange(queue->current, nullptr));
}

bool Desktop::post(std::uint32_t thread, const ThreadMessage& message) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = queues_.find(thread);
  if (it == queues_.end()) return false;
  it->second->push(
      PostedMessage{message.message, message.wparam, message.lparam, message.window, {}});
  return true;
}

void Desktop::thread_ended(std::uint32_t thread) {
  std::unique_ptr<Listener> retired;
  std::shared_ptr<ThreadQueue> queue;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (keyboard_ && keyboard_->thread == thread) keyboard_.reset();
    if (mouse_ && mouse_->thread == thread) mouse_.reset();
    hotkeys_.remove_thread(thread);
    std::erase_if(windows_, [&](const auto& entry) { return entry.second.thread == thread; });
    auto it = queues_.find(thread);
    if (it != queues_.end()) {
      queue = it->second;
      queues_.erase(it);
    }
    retired = refresh_listener();
  }
  if (!queue) return;
  // Input that was waiting for this thread's hooks now reaches the application unhooked, and
  // whoever waits for a message learns that it will not be handled.
  mark_handled(std::exchange(queue->current, nullptr));
  for (QueueItem& item : queue->take_all()) {
    if (auto* input = std::get_if<InputItem>(&item)) {
      Reply reply = deliver(input->event, false);
      if (input->handled) input->handled->set_value(reply);
    } else {
      mark_handled(std::get<PostedMessage>(item).handled);
    }
  }
}

}  // namespace simdesk
