// The event vocabulary: every spelling the tool takes maps to the message a hook would see and
// reads back from its own canonical text; malformed spellings are refused.
#include <gtest/gtest.h>

#include "simdesk/event.h"

namespace {

using simdesk::event_message;
using simdesk::event_text;
using simdesk::parse_event_line;

struct SpellingCase {
  const char* words;
  const char* canonical;
  std::uint32_t message;  // window message, or the session code for session events
  bool injected;
};

void PrintTo(const SpellingCase& c, std::ostream* out) {
  *out << c.words;
}

class SimdeskEventSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(SimdeskEventSpelling, ParsesToItsMessageAndReadsBackFromItsText) {
  const SpellingCase& c = GetParam();
  std::string error;
  auto event = parse_event_line(c.words, error);
  ASSERT_TRUE(event) << error;
  std::uint32_t message =
      event->device == simdesk::Device::session ? event->session : event_message(*event);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(event->injected, c.injected);
  EXPECT_EQ(event_text(*event), c.canonical);
  EXPECT_EQ(parse_event_line(event_text(*event), error), event);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskEventSpelling,
    testing::Values(
        SpellingCase{"key 65 down", "key 65 down", 0x100, false},
        SpellingCase{"key 65 up", "key 65 up", 0x101, false},
        SpellingCase{"key 0x12 down sys", "key 18 down sys", 0x104, false},
        SpellingCase{"key 18 up sys", "key 18 up sys", 0x105, false},
        SpellingCase{"key 179 down sys injected", "key 179 down sys injected", 0x104, true},
        SpellingCase{"mouse move", "mouse move", 0x200, false},
        SpellingCase{"session end", "session end", 0, false},
        SpellingCase{"mouse left down", "mouse left down", 0x201, false},
        SpellingCase{"mouse left up", "mouse left up", 0x202, false},
        SpellingCase{"mouse left double", "mouse left double", 0x203, false},
        SpellingCase{"mouse right down", "mouse right down", 0x204, false},
        SpellingCase{"mouse right up injected", "mouse right up injected", 0x205, true},
        SpellingCase{"mouse right double", "mouse right double", 0x206, false},
        SpellingCase{"mouse middle down", "mouse middle down", 0x207, false},
        SpellingCase{"mouse middle up", "mouse middle up", 0x208, false},
        SpellingCase{"mouse wheel", "mouse wheel", 0x20A, false},
        SpellingCase{"mouse x1 down", "mouse x1 down", 0x20B, false},
        SpellingCase{"mouse x2 up", "mouse x2 up", 0x20C, false},
        SpellingCase{"mouse hwheel injected", "mouse hwheel injected", 0x20E, true},
        SpellingCase{"mouse left down injected", "mouse left down injected", 0x201, true},
        SpellingCase{"session lock", "session 7", 7, false},
        SpellingCase{"session unlock", "session 8", 8, false},
        SpellingCase{"session logon", "session 5", 5, false},
        SpellingCase{"session remote-connect", "session 3", 3, false},
        SpellingCase{"session 11", "session 11", 11, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class SimdeskEventRefused : public testing::TestWithParam<const char*> {};

TEST_P(SimdeskEventRefused, IsNotAnEvent) {
  std::string error;
  EXPECT_FALSE(parse_event_line(GetParam(), error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SimdeskEventRefused,
                         testing::Values("", "key", "key 65", "key 65 press", "key 256 down",
                                         "key -1 down", "key 6x5 down", "key 65 down sys extra",
                                         "key 65 sys down", "mouse", "mouse left",
                                         "mouse left click", "mouse fourth down", "mouse move 3",
                                         "mouse injected", "session", "session sleep",
                                         "session lock now", "touch 1 down"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
