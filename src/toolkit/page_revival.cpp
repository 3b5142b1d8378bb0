#include "toolkit/page_revival.h"

namespace toolkit {

void page_shown(PageRevival& revival, RevivalClock::time_point now) {
  if (!revival.shown_since) revival.shown_since = now;
}

RevivalStep after_process_end(PageRevival& revival, RevivalClock::time_point now) {
  if (revival.shown_since && now - *revival.shown_since >= kSteadyPage) revival.ends_in_a_row = 0;
  revival.shown_since.reset();
  int ends = ++revival.ends_in_a_row;
  if (ends > static_cast<int>(kRevivalPauses.size())) return {ends, std::nullopt};
  return {ends, kRevivalPauses[static_cast<std::size_t>(ends - 1)]};
}

}  // namespace toolkit
