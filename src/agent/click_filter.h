// The press-and-hold filter's state and the replay of a held press. CLICK_STATE packs the filter
// state (low byte: 0 idle, 1 held, 2 replayed) with the number of the press that last left idle,
// so that a replay acts only on its own press: a quick release and a new press never let an
// older replay inject early or with the other button.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace agent {

inline constexpr std::uint8_t kClickIdle = 0;
inline constexpr std::uint8_t kClickHeld = 1;
inline constexpr std::uint8_t kClickReplayed = 2;
inline constexpr std::uint8_t kButtonLeft = 0;
inline constexpr std::uint8_t kButtonRight = 1;
inline constexpr std::chrono::milliseconds kHoldDelay{500};

extern std::atomic<std::uint32_t> CLICK_STATE;
// The button of the press that last left idle; written only by the mouse hook.
extern std::atomic<std::uint8_t> CLICK_BUTTON;

// One accepted press: its button and its number in CLICK_STATE.
struct ClickPress {
  std::uint8_t button = kButtonLeft;
  std::uint32_t press = 0;
};

std::uint8_t click_state() noexcept;
std::uint32_t click_press_number() noexcept;

// Held -> replayed for this very press, then injects its button-down. Answers whether it did.
bool replay_click(const ClickPress& press) noexcept;

// Body of the thread started for each accepted press: waits kHoldDelay, then replay_click.
void click_replay_thread(ClickPress press);

}  // namespace agent
