#include "agent/input_hooks.h"

#include <mutex>
#include <thread>

#include "agent/agent_state.h"
#include "agent/click_filter.h"
#include "agent/fatal_end.h"
#include "agent/os.h"
#include "common/thread_spawn.h"

namespace agent {

std::atomic<std::uint32_t> CLICK_STATE{0};
std::atomic<std::uint8_t> CLICK_BUTTON{kButtonLeft};

namespace {

constexpr std::uint32_t kStateMask = 0xFF;
constexpr std::uint64_t kMarkerMask = 0xFFFFFFFF'00000000;

// Replay threads check "held" and send under this lock, and the stop closes "held" under it, so
// no replay sends once the stop has closed. The hooks never take it.
std::mutex REPLAY_LOCK;
std::atomic<int> REPLAYS_IN_FLIGHT{0};

constexpr std::uint32_t pack(std::uint32_t press, std::uint8_t state) {
  return (press << 8) | state;
}

bool is_replayed_press(bool injected, std::uint64_t extra_info) {
  return injected && (extra_info & kMarkerMask) == kReplayMarker;
}

void offer_key(std::uint64_t w_param, std::uint32_t vk_code) noexcept {
  const KeySender* sender = KEY_TX.load();
  if (sender == nullptr) return;
  const auto message = static_cast<std::uint32_t>(w_param) & ~std::uint32_t{0x4};
  sender->try_send(KeyPair{vk_code, message == os::WM_KEYDOWN});
}

// Our own replayed press is back: it passes only while its press is still held.
HookVerdict replayed_press_arrives(std::uint32_t press) noexcept {
  REPLAYS_IN_FLIGHT.fetch_sub(1);
  std::uint32_t held = pack(press, kClickHeld);
  return CLICK_STATE.compare_exchange_strong(held, pack(press, kClickReplayed))
             ? HookVerdict::pass
             : HookVerdict::swallow;
}

HookVerdict button_down(std::uint8_t button) {
  std::uint32_t current = CLICK_STATE.load();
  if ((current & kStateMask) != kClickIdle) return HookVerdict::swallow;
  const std::uint32_t press = (current >> 8) + 1;
  // Only this hook leaves idle, so the exchange cannot lose against another press.
  if (!CLICK_STATE.compare_exchange_strong(current, pack(press, kClickHeld)))
    return HookVerdict::swallow;
  CLICK_BUTTON.exchange(button);
  common::spawn_detached([pressed = ClickPress{button, press}] { click_replay_thread(pressed); });
  return HookVerdict::swallow;
}

// A release of the press's button ends it; it passes when the application has the press. Once
// the stop has begun every release passes, still ending the press, so a replayed press that
// arrives after it is swallowed.
HookVerdict button_up(std::uint8_t button, bool active) {
  if (CLICK_BUTTON.load() != button) return active ? HookVerdict::swallow : HookVerdict::pass;
  const std::uint32_t old = CLICK_STATE.fetch_and(~kStateMask);
  if (!active) return HookVerdict::pass;
  return (old & kStateMask) == kClickReplayed ? HookVerdict::pass : HookVerdict::swallow;
}

HookVerdict filter_mouse(std::uint32_t message, bool injected, bool active) {
  // Input another program injects (remote control, screen and mouse sharing, macros) is kept
  // from every application during a lock, like keys, and leaves the press-and-hold state alone:
  // so no application gets a press without its release, no foreign click reaches the page and
  // ends the lock there, and a foreign release cannot cut short the user's own hold.
  if (injected) return active ? HookVerdict::swallow : HookVerdict::pass;
  switch (message) {
    case os::WM_LBUTTONUP:
      return button_up(kButtonLeft, active);
    case os::WM_RBUTTONUP:
      return button_up(kButtonRight, active);
    default:
      break;
  }
  if (!active) return HookVerdict::pass;
  switch (message) {
    case os::WM_LBUTTONDOWN:
      return button_down(kButtonLeft);
    case os::WM_RBUTTONDOWN:
      return button_down(kButtonRight);
    case os::WM_MOUSEMOVE:
      return click_state() == kClickReplayed ? HookVerdict::pass : HookVerdict::swallow;
    default:
      return HookVerdict::swallow;
  }
}

bool is_button_down(std::uint32_t message) {
  return message == os::WM_LBUTTONDOWN || message == os::WM_RBUTTONDOWN;
}

}  // namespace

std::uint8_t click_state() noexcept {
  return static_cast<std::uint8_t>(CLICK_STATE.load() & kStateMask);
}

std::uint32_t click_press_number() noexcept {
  return CLICK_STATE.load() >> 8;
}

bool replay_click(const ClickPress& press) noexcept {
  std::lock_guard<std::mutex> hold(REPLAY_LOCK);
  if (CLICK_STATE.load() != pack(press.press, kClickHeld)) return false;
  REPLAYS_IN_FLIGHT.fetch_add(1);
  if (os::send_mouse_button_down(press.button, replay_extra_info(press.press))) return true;
  REPLAYS_IN_FLIGHT.fetch_sub(1);
  return false;
}

void click_replay_thread(ClickPress press) {
  std::this_thread::sleep_for(kHoldDelay);
  replay_click(press);
}

void close_click_replays() noexcept {
  std::lock_guard<std::mutex> hold(REPLAY_LOCK);
  std::uint32_t current = CLICK_STATE.load();
  while ((current & kStateMask) == kClickHeld &&
         !CLICK_STATE.compare_exchange_weak(current, current & ~kStateMask)) {
  }
}

int replays_in_flight() noexcept {
  return REPLAYS_IN_FLIGHT.load();
}

void wait_for_replays_in_flight(std::chrono::milliseconds limit) noexcept {
  // A replayed press that another program's hook swallows never comes back: hence the limit.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (REPLAYS_IN_FLIGHT.load() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HookVerdict keyboard_hook_proc(std::int32_t n_code, std::uint64_t w_param,
                               std::uint32_t vk_code) noexcept {
  if (n_code < 0) return HookVerdict::pass;
  if (ACTIVE.load()) offer_key(w_param, vk_code);
  if (DIAG.load()) return HookVerdict::pass;
  return ACTIVE.load() ? HookVerdict::swallow : HookVerdict::pass;
}

HookVerdict mouse_hook_proc(std::int32_t n_code, std::uint64_t w_param, bool injected,
                            std::uint64_t extra_info) noexcept {
  if (n_code < 0 || DIAG.load()) return HookVerdict::pass;
  const auto message = static_cast<std::uint32_t>(w_param);
  if (is_button_down(message) && is_replayed_press(injected, extra_info))
    return replayed_press_arrives(static_cast<std::uint32_t>(extra_info));
  try {
    return filter_mouse(message, injected, ACTIVE.load());
  } catch (...) {
    end_agent_on_current_exception();
  }
}

}  // namespace agent
