// What a window does each time its web process ends: its start page loads again after a pause
// that doubles with each end in a row, and once too many ends have come in a row the window
// starts no more web processes and says that its page cannot be shown. A page that had shown for
// a while before its process ended starts a new row.
#pragma once

#include <array>
#include <chrono>
#include <optional>

namespace toolkit {

using RevivalClock = std::chrono::steady_clock;

// The pause before the start page loads again after the first, second, ... end in a row; the end
// after the last of these gives up.
inline constexpr std::array<std::chrono::milliseconds, 4> kRevivalPauses{
    std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(2000)};
// How long a page must have shown before its process ended for that end to start a new row.
inline constexpr std::chrono::seconds kSteadyPage{10};

struct PageRevival {
  int ends_in_a_row = 0;
  // When the first document since the process started committed; empty while none has.
  std::optional<RevivalClock::time_point> shown_since;
};

struct RevivalStep {
  int ends_in_a_row;
  std::optional<std::chrono::milliseconds> pause;  // empty: give up
};

// A document of the window committed.
void page_shown(PageRevival& revival, RevivalClock::time_point now);
// The window's web process ended: what to do about it.
RevivalStep after_process_end(PageRevival& revival, RevivalClock::time_point now);

}  // namespace toolkit
