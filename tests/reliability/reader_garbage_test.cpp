// The bridge's reader faced with an agent that writes garbage: bytes that are not JSON, invalid
// UTF-8, lines far beyond any report's length. Garbage is skipped and reading goes on; invalid
// UTF-8 ends the reading (nothing after it is acted on) and the agent still obeys the unlock;
// an over-long line costs no memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bridge/agent_control.h"
#include "rel_support.h"

namespace {

using bridge::KeyPair;
using namespace std::chrono_literals;

const std::string kMarker = "{\"down\":true,\"event\":\"key\",\"vk\":7}\n";

struct GarbageCase {
  const char* name;
  std::string before;                     // written first
  std::size_t long_line = 0;              // then a line of this many bytes
  bool marker_arrives = true;             // the key line written last reaches the page
  std::vector<KeyPair> keys_before = {};  // pairs the page gets from the garbage itself
  std::size_t auto_unlocks = 0;
};

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string all_bytes_but_newline() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n') bytes.push_back(static_cast<char>(b));
  }
  return bytes + "\n";
}

const std::vector<GarbageCase>& cases() {
  static const std::vector<GarbageCase> table = {
      {"TextThatIsNotJson", "hello\n\n   \n{\n}}\n\"key\"\n{\"event\":\"key\"} x\n"},
      {"JsonThatIsNoReport",
       "[{\"event\":\"key\",\"vk\":1}]\n1\nnull\n{\"event\":1}\n{\"event\":\"KEY\",\"vk\":2}\n"
       "{\"event\":\"ready\"}\n{\"event\":\"bye\"}\n"},
      // 127 levels are still read; 128 and more are not.
      {"NestingAtAndBeyondTheBound",
       nested(100000) + "\n{\"event\":\"key\",\"vk\":12,\"x\":" + nested(127) + "}\n" +
           "{\"event\":\"key\",\"vk\":11,\"x\":" + nested(126) + "}\n",
       0,
       true,
       {{11, false}}},
      {"NulAndControlBytes",
       std::string("{\"event\":\"key\",\"vk\":3}") + '\0' + "\n\x01\x02\x7F\r\r\r\n"},
      {"SessionLockAmongTheGarbage", "\x1b[2J\n{\"event\":\"session-lock\"}\n", 0, true, {}, 1},
      {"ReportsAmongTheGarbage",
       "junk\n{\"event\":\"key\",\"vk\":4294967361,\"down\":true}\r\n{{\n"
       "{\"down\":true,\"event\":\"key\",\"vk\":-5}\n",
       0,
       true,
       {{65, true}, {0, true}}},
      {"LineOfOneMebibyte", "", std::size_t{1} << 20},
      {"LineOfSixtyFourMebibytes", "", std::size_t{64} << 20},
      {"InvalidUtf8EndsTheReading", all_bytes_but_newline(), 0, false},
      {"OverlongEncodingEndsTheReading",
       "{\"event\":\"key\",\"vk\":9}\n\xC0\xAF\n",
       0,
       false,
       {{9, false}}},
      {"SurrogateEndsTheReading", "\xED\xA0\x80\n{\"event\":\"session-lock\"}\n", 0, false},
      {"TruncatedSequenceEndsTheReading", "ok\n\xE2\x82\n", 0, false},
  };
  return table;
}

class ReaderGarbage : public testing::TestWithParam<std::size_t> {
 protected:
  void TearDown() override {
    rel::unset_env("REL_FAKE_OUTPUT");
    rel::unset_env("REL_FAKE_LONG_LINE");
    rel::unset_env("REL_FAKE_AFTER");
  }
};

TEST_P(ReaderGarbage, SkipsOrEndsAndTheAgentStillStops) {
  const GarbageCase& c = cases()[GetParam()];
  rel::Desk desk;
  rel::PageSink& page = rel::page();
  {
    std::ofstream(desk.dir() / "before.bin", std::ios::binary) << c.before;
    std::ofstream(desk.dir() / "after.bin", std::ios::binary) << kMarker;
  }
  rel::set_env("REL_FAKE_OUTPUT", (desk.dir() / "before.bin").string());
  rel::set_env("REL_FAKE_AFTER", (desk.dir() / "after.bin").string());
  if (c.long_line > 0) rel::set_env("REL_FAKE_LONG_LINE", std::to_string(c.long_line));

  bridge::stop_agent();  // the bridge's command worker runs from here on, and is counted before
  const rel::Holdings before = rel::holdings();
  const std::size_t rss_before = rel::rss_kib(::getpid());
  const std::string fake = rel::sibling_program("rel_fake_agent").string();
  bridge::start_agent_with([&] { return fake; });

  std::vector<KeyPair> expected = c.keys_before;
  if (c.marker_arrives) {
    expected.push_back({7, true});
    EXPECT_TRUE(rel::eventually([&] { return page.keys().size() >= expected.size(); }))
        << "the page got " << testing::PrintToString(page.keys()) << ", expected "
        << testing::PrintToString(expected);
  }
  // The unlock works in every case: the agent reads its input's end and exits.
  bridge::stop_agent();
  // Once the reader thread has ended, everything it was going to act on has been acted on; the
  // forwarder sends its pairs on in queue order, so a marker behind them shows they are through.
  EXPECT_TRUE(rel::eventually([&] { return rel::holdings() == before; }))
      << rel::describe(rel::holdings()) << " against " << rel::describe(before);
  const KeyPair marker{424242, true};
  bridge::offer_key(marker);
  EXPECT_TRUE(rel::eventually([&] {
    auto keys = page.keys();
    return !keys.empty() && keys.back() == marker;
  })) << "the marker did not reach the page: "
      << testing::PrintToString(page.keys());
  std::vector<KeyPair> keys = page.keys();
  if (!keys.empty() && keys.back() == marker) keys.pop_back();
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(page.count(bridge::kAutoUnlockEvent), c.auto_unlocks);
  // Lines beyond the bound are dropped as they arrive, never held whole.
  EXPECT_LT(rel::rss_kib(::getpid()), rss_before + 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderGarbage, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(cases()[info.param].name);
                         });

}  // namespace
