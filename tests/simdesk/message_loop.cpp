#include "message_loop.h"

#include <algorithm>

namespace simdesk_test {
namespace {

using simdesk::Verdict;

constexpr std::uint32_t kMarker = 0x8001;  // WM_APP + 1
constexpr char16_t kClass[] = u"SimdeskTestWindow";

bool listed(const std::vector<std::uint32_t>& list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

Verdict keyboard(std::uint32_t message, std::uint32_t vk) {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.hooks.push_back(Seen{.thread = simdesk::current_thread_id(), .message = message, .vk = vk});
  return listed(r.swallowed_vks, vk) ? Verdict::swallow : Verdict::pass;
}

Verdict mouse(std::uint32_t message, bool injected, std::uint64_t) {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.hooks.push_back(
      Seen{.thread = simdesk::current_thread_id(), .message = message, .injected = injected});
  return listed(r.swallowed_mouse, message) ? Verdict::swallow : Verdict::pass;
}

std::int64_t window_proc(void*, std::uint32_t message, std::uint64_t wparam, std::int64_t) {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.window_calls.push_back(
      Seen{.thread = simdesk::current_thread_id(), .message = message, .wparam = wparam});
  return 0;
}

}  // namespace

Recorder& recorder() {
  static Recorder instance;
  return instance;
}

void clear_recorder() {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.hooks.clear();
  r.window_calls.clear();
  r.swallowed_vks.clear();
  r.swallowed_mouse.clear();
}

MessageLoop::MessageLoop(simdesk::Desktop& desktop, LoopSetup setup) : desktop_(desktop) {
  thread_ = std::thread([this, setup] { run(setup); });
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return ready_; });
}

MessageLoop::~MessageLoop() {
  if (thread_.joinable()) {
    desktop_.post(thread_id_, {simdesk::kWmQuit, 0, 0, nullptr});
    thread_.join();
  }
}

void MessageLoop::run(LoopSetup setup) {
  std::uint32_t me = simdesk::current_thread_id();
  desktop_.ensure_queue();
  if (setup.keyboard_hook) desktop_.install_keyboard_hook(keyboard);
  if (setup.mouse_hook) desktop_.install_mouse_hook(mouse);
  for (const simdesk::HotKey& h : setup.hotkeys) desktop_.register_hotkey(h.id, h.modifiers, h.vk);
  void* window = nullptr;
  if (setup.window) {
    desktop_.register_class(kClass, window_proc);
    window = desktop_.create_window(kClass, setup.top_level);
    if (setup.notify) desktop_.register_session_notification(window);
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    thread_id_ = me;
    window_ = window;
    ready_ = true;
  }
  changed_.notify_all();
  simdesk::ThreadMessage message;
  int result;
  while ((result = desktop_.get_message(message)) > 0) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (message.message == kMarker) {
        synced_ = message.wparam;
      } else {
        messages_.push_back(message);
      }
    }
    changed_.notify_all();
    desktop_.dispatch(message);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  result_ = result;
}

void MessageLoop::sync() {
  std::unique_lock<std::mutex> hold(mutex_);
  std::uint64_t marker = ++next_marker_;
  desktop_.post(thread_id_, {kMarker, marker, 0, nullptr});
  changed_.wait(hold, [&] { return synced_ >= marker; });
}

std::vector<simdesk::ThreadMessage> MessageLoop::messages() {
  std::lock_guard<std::mutex> hold(mutex_);
  return messages_;
}

int MessageLoop::join() {
  thread_.join();
  std::lock_guard<std::mutex> hold(mutex_);
  return result_;
}

}  // namespace simdesk_test
