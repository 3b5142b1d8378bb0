// The input side of the desktop: routing an event to the thread that holds the hook, running the
// hook procedure there, and delivering what passes (to the application, or as WM_HOTKEY).
#include <unistd.h>

#include <vector>

#include "simdesk/desktop.h"
#include "simdesk/logs.h"
#include "simdesk/state_ops.h"
#include "simdesk/store.h"

namespace simdesk {
namespace {

constexpr std::int64_t kSessionId = 1;
constexpr std::chrono::milliseconds kPollSlice{50};

// Waits until the future is ready, or gives up once stopping is set.
template <class T>
bool wait_ready(std::future<T>& future, const std::atomic<bool>& stopping) {
  while (future.wait_for(kPollSlice) != std::future_status::ready) {
    if (stopping) return false;
  }
  return true;
}

}  // namespace

void Desktop::run_input(InputItem& item) {
  KeyboardProc keyboard = nullptr;
  MouseProc mouse = nullptr;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    std::uint32_t me = current_thread_id();
    bool key = item.event.device == Device::key;
    if (key && keyboard_ && keyboard_->thread == me) keyboard = keyboard_->keyboard;
    if (!key && mouse_ && mouse_->thread == me) mouse = mouse_->mouse;
  }
  std::uint32_t message = event_message(item.event);
  Verdict verdict = Verdict::pass;
  if (keyboard != nullptr) verdict = keyboard(message, item.event.vk);
  if (mouse != nullptr) verdict = mouse(message, item.event.injected, item.event.extra_info);
  bool hooked = keyboard != nullptr || mouse != nullptr;
  Reply reply = verdict == Verdict::swallow ? Reply{.outcome = Outcome::swallowed, .hooked = true}
                                            : deliver(item.event, hooked);
  if (item.handled) item.handled->set_value(reply);
}

// With several monitors, where a mouse event reached the application: at the cursor.
std::string Desktop::where_delivered(const InputEvent& event) const {
  if (event.device != Device::mouse) return "";
  const DeskState state = load_state(dir_);
  if (state.other_monitors.empty()) return "";
  const Point at = state.pointer;
  return " at " + std::to_string(at.x) + "," + std::to_string(at.y);
}

Reply Desktop::deliver(const InputEvent& event, bool hooked) {
  const std::string where = where_delivered(event);
  std::lock_guard<std::mutex> hold(mutex_);
  if (event.device == Device::key) {
    KeyRoute route = route_key(hotkeys_, keys_, event.vk, event.action == Action::down);
    const HotKey& h = route.hotkey;
    if (route.kind == KeyRoute::quiet_repeat) {
      return Reply{.outcome = Outcome::hotkey_repeat, .hooked = hooked, .hotkey_id = h.id};
    }
    if (route.kind == KeyRoute::to_hotkey) {
      auto queue = queues_.find(h.thread);
      std::int64_t lparam = (static_cast<std::int64_t>(h.vk) << 16) | (h.modifiers & 0xF);
      if (queue != queues_.end()) {
        queue->second->push(
            PostedMessage{kWmHotkey, static_cast<std::uint64_t>(h.id), lparam, nullptr, {}});
      }
      log_delivered(dir_, "hotkey " + std::to_string(h.id) + " " + std::to_string(h.vk));
      return Reply{.outcome = Outcome::hotkey, .hooked = hooked, .hotkey_id = h.id};
    }
  }
  log_delivered(dir_, event_text(event) + where);
  return Reply{.outcome = Outcome::passed, .hooked = hooked};
}

std::optional<std::uint32_t> Desktop::hook_thread_for(const InputEvent& event) {
  const std::optional<Hook>& hook = event.device == Device::key ? keyboard_ : mouse_;
  if (!hook || !queues_.contains(hook->thread)) return std::nullopt;
  return hook->thread;
}

void Desktop::inject(InputEvent event) {
  event.injected = true;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (auto thread = hook_thread_for(event)) {
      queues_[*thread]->push(InputItem{event, nullptr});
      return;
    }
  }
  deliver(event, false);
}

Reply Desktop::handle_event(const InputEvent& event, const std::atomic<bool>& stopping) {
  if (event.device == Device::session) return route_session(event, stopping);
  if (event.device == Device::session_end) return route_session_end(stopping);
  auto handled = std::make_shared<std::promise<Reply>>();
  std::future<Reply> done = handled->get_future();
  bool queued = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (auto thread = hook_thread_for(event)) {
      queues_[*thread]->push(InputItem{event, handled});
      queued = true;
    }
  }
  if (!queued) return deliver(event, false);
  if (!wait_ready(done, stopping)) return Reply{};
  return done.get();
}

Reply Desktop::route_session(const InputEvent& event, const std::atomic<bool>& stopping) {
  std::vector<std::future<void>> pending;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& [handle, window] : windows_) {
      auto queue = queues_.find(window.thread);
      if (!window.notify || queue == queues_.end()) continue;
      auto handled = std::make_shared<std::promise<void>>();
      pending.push_back(handled->get_future());
      queue->second->push(
          PostedMessage{kWmWtsSessionChange, event.session, kSessionId, handle, handled});
    }
    if (!pending.empty()) log_delivered(dir_, event_text(event));
  }
  for (auto& future : pending) wait_ready(future, stopping);
  if (pending.empty()) return Reply{.outcome = Outcome::no_window};
  return Reply{.outcome = Outcome::window, .windows = static_cast<int>(pending.size())};
}

int Desktop::send_to_top_level(std::uint32_t message, std::uint64_t wparam,
                               const std::atomic<bool>& stopping) {
  std::vector<std::future<void>> pending;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& [handle, window] : windows_) {
      auto queue = queues_.find(window.thread);
      if (!window.top_level || queue == queues_.end()) continue;
      auto handled = std::make_shared<std::promise<void>>();
      pending.push_back(handled->get_future());
      queue->second->push(PostedMessage{message, wparam, 0, handle, handled});
    }
  }
  for (auto& future : pending) wait_ready(future, stopping);
  return static_cast<int>(pending.size());
}

// As Windows ends a session: WM_QUERYENDSESSION to every top-level window, then, once all have
// answered, WM_ENDSESSION with wParam TRUE. Their answers are not looked at: the end goes on.
Reply Desktop::route_session_end(const std::atomic<bool>& stopping) {
  const int windows = send_to_top_level(kWmQueryEndSession, 0, stopping);
  if (windows == 0) return Reply{.outcome = Outcome::no_window};
  log_delivered(dir_, "session end");
  send_to_top_level(kWmEndSession, 1, stopping);
  return Reply{.outcome = Outcome::window, .windows = windows};
}

nlohmann::json Desktop::status() {
  std::lock_guard<std::mutex> hold(mutex_);
  auto owner = [](const std::optional<Hook>& hook) {
    return hook ? nlohmann::json(hook->thread) : nlohmann::json(nullptr);
  };
  nlohmann::json hotkeys = nlohmann::json::array();
  for (const HotKey& h : hotkeys_.all()) {
    hotkeys.push_back(
        {{"id", h.id}, {"modifiers", h.modifiers}, {"vk", h.vk}, {"thread", h.thread}});
  }
  nlohmann::json windows = nlohmann::json::array();
  for (const auto& [handle, window] : windows_) {
    std::string name(window.class_name.begin(), window.class_name.end());
    windows.push_back({{"class", name},
                       {"thread", window.thread},
                       {"notify", window.notify},
                       {"top_level", window.top_level}});
  }
  return {{"pid", ::getpid()},
          {"keyboard_hook", owner(keyboard_)},
          {"mouse_hook", owner(mouse_)},
          {"hotkeys", hotkeys},
          {"windows", windows}};
}

nlohmann::json Desktop::handle_request(const nlohmann::json& request,
                                       const std::atomic<bool>& stopping) {
  std::string op = request.value("op", "");
  if (op == "status") return status();
  if (op != "event") return {{"error", "unknown request"}};
  std::string error;
  auto event = parse_event_line(request.value("event", ""), error);
  if (!event) return {{"error", error}};
  return reply_json(handle_event(*event, stopping));
}

}  // namespace simdesk
