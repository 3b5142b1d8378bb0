// The press-and-hold filter's state and the replay of a held press. CLICK_STATE packs the filter
// state (low byte: 0 idle, 1 held, 2 replayed) with the number of the press that last left idle,
// so that a replay acts only on its own press: a quick release and a new press never let an
// older replay inject early or with the other button.
//
// A replayed press carries its number in the injected event's extra information, and the mouse
// hook, not the replay thread, moves the state from held to replayed when that event arrives. So
// whichever of the release and the replayed press the hook sees first decides: a release first
// swallows the replayed press, and the application never gets a release and then a press.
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

// The extra information of a replayed press: this marker in the high half, the press's number
// in the low half.
inline constexpr std::uint64_t kReplayMarker = 0x53505256'00000000;
inline constexpr std::uint64_t replay_extra_info(std::uint32_t press) {
  return kReplayMarker | press;
}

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

// Injects the press's button-down when that very press is still held; answers whether it did.
bool replay_click(const ClickPress& press) noexcept;

// Body of the thread started for each accepted press: waits kHoldDelay, then replay_click.
void click_replay_thread(ClickPress press);

// For the stop, once ACTIVE is false: takes a held press out of "held", so that no replay still
// waiting injects anything.
void close_click_replays() noexcept;

// Replayed presses sent but not yet seen by the mouse hook.
int replays_in_flight() noexcept;

// For the stop, before the hook thread ends: waits, at most limit, until the hook has seen every
// replayed press that was sent, so none reaches the application unfiltered.
void wait_for_replays_in_flight(std::chrono::milliseconds limit) noexcept;

}  // namespace agent
