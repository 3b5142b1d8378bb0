#include "toolkit/page_revival.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toolkit {
namespace {

using std::chrono::milliseconds;

// One window's life: each event happens `after` the one before it; an end answers the pause
// before the start page loads again, or -1 when the window gives up.
struct Event {
  milliseconds after;
  bool shown;  // a document committed; otherwise the web process ended
  int pause_ms = 0;
};

struct Case {
  std::string name;
  std::vector<Event> events;
};

Event shown(milliseconds after) {
  return {after, true};
}
Event ended(milliseconds after, int pause_ms) {
  return {after, false, pause_ms};
}

TEST(ToolkitPageRevival, PausesDoubleForEndsInARowUntilTheWindowGivesUp) {
  const milliseconds soon(100), steady = kSteadyPage;
  const std::vector<Case> cases = {
      {"a page that ends each time it shows",
       {shown(soon), ended(soon, 250), shown(soon), ended(soon, 500), shown(soon),
        ended(soon, 1000), shown(soon), ended(soon, 2000), shown(soon), ended(soon, -1)}},
      {"a process that ends before its page shows counts, however long it took",
       {ended(steady * 3, 250), ended(steady * 3, 500), ended(steady * 3, 1000)}},
      {"a page that showed for a while starts a new row",
       {shown(soon), ended(soon, 250), shown(soon), ended(soon, 500), shown(soon),
        ended(steady, 250), shown(soon), ended(soon, 500)}},
      {"a page a little short of that does not",
       {shown(soon), ended(soon, 250), shown(soon), ended(steady - milliseconds(1), 500)}},
      {"the time shown counts from the first document since the process started",
       {shown(soon), ended(soon, 250), shown(soon), shown(steady - milliseconds(50)),
        ended(milliseconds(60), 250)}},
      {"ends after giving up give up again, and a steady page starts a new row",
       {ended(soon, 250), ended(soon, 500), ended(soon, 1000), ended(soon, 2000), ended(soon, -1),
        ended(soon, -1), shown(soon), ended(steady, 250)}},
  };
  for (const auto& c : cases) {
    PageRevival revival;
    RevivalClock::time_point now{};
    int expected_in_a_row = 0;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const Event& event = c.events[i];
      now += event.after;
      if (event.shown) {
        page_shown(revival, now);
        continue;
      }
      RevivalStep step = after_process_end(revival, now);
      expected_in_a_row = event.pause_ms == 250 ? 1 : expected_in_a_row + 1;
      SCOPED_TRACE(c.name + ", event " + std::to_string(i));
      EXPECT_EQ(step.ends_in_a_row, expected_in_a_row);
      if (event.pause_ms < 0) {
        EXPECT_FALSE(step.pause) << "gives up";
      } else {
        ASSERT_TRUE(step.pause);
        EXPECT_EQ(step.pause->count(), event.pause_ms);
      }
    }
  }
}

}  // namespace
}  // namespace toolkit
