#include "agent/input_hooks.h"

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

constexpr std::uint32_t pack(std::uint32_t press, std::uint8_t state) {
  return (press << 8) | state;
}

void offer_key(std::uint64_t w_param, std::uint32_t vk_code) noexcept {
  const KeySender* sender = KEY_TX.load();
  if (sender == nullptr) return;
  const auto message = static_cast<std::uint32_t>(w_param) & ~std::uint32_t{0x4};
  sender->try_send(KeyPair{vk_code, message == os::WM_KEYDOWN});
}

HookVerdict button_down(std::uint8_t button, bool injected) {
  if (injected) return HookVerdict::pass;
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

HookVerdict button_up(std::uint8_t button) {
  if (CLICK_BUTTON.load() != button) return HookVerdict::swallow;
  const std::uint32_t old = CLICK_STATE.fetch_and(~kStateMask);
  return (old & kStateMask) == kClickReplayed ? HookVerdict::pass : HookVerdict::swallow;
}

HookVerdict filter_mouse(std::uint32_t message, bool injected) {
  switch (message) {
    case os::WM_LBUTTONDOWN:
      return button_down(kButtonLeft, injected);
    case os::WM_RBUTTONDOWN:
      return button_down(kButtonRight, injected);
    case os::WM_LBUTTONUP:
      return button_up(kButtonLeft);
    case os::WM_RBUTTONUP:
      return button_up(kButtonRight);
    case os::WM_MOUSEMOVE:
      return click_state() == kClickReplayed ? HookVerdict::pass : HookVerdict::swallow;
    default:
      return HookVerdict::swallow;
  }
}

}  // namespace

std::uint8_t click_state() noexcept {
  return static_cast<std::uint8_t>(CLICK_STATE.load() & kStateMask);
}

std::uint32_t click_press_number() noexcept {
  return CLICK_STATE.load() >> 8;
}

bool replay_click(const ClickPress& press) noexcept {
  std::uint32_t expected = pack(press.press, kClickHeld);
  if (!CLICK_STATE.compare_exchange_strong(expected, pack(press.press, kClickReplayed)))
    return false;
  os::send_mouse_button_down(press.button);
  return true;
}

void click_replay_thread(ClickPress press) {
  std::this_thread::sleep_for(kHoldDelay);
  replay_click(press);
}

HookVerdict keyboard_hook_proc(std::int32_t n_code, std::uint64_t w_param,
                               std::uint32_t vk_code) noexcept {
  if (n_code < 0) return HookVerdict::pass;
  if (ACTIVE.load()) offer_key(w_param, vk_code);
  if (DIAG.load()) return HookVerdict::pass;
  return ACTIVE.load() ? HookVerdict::swallow : HookVerdict::pass;
}

HookVerdict mouse_hook_proc(std::int32_t n_code, std::uint64_t w_param, bool injected) noexcept {
  if (n_code < 0 || !ACTIVE.load() || DIAG.load()) return HookVerdict::pass;
  try {
    return filter_mouse(static_cast<std::uint32_t>(w_param), injected);
  } catch (...) {
    end_agent_on_current_exception();
  }
}

}  // namespace agent
