#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "line_status_print.h"

namespace {

using common::LineStatus;

constexpr std::ptrdiff_t kReadError = -1;

// A byte source that plays a script: each step is a chunk of bytes (handed out in reads of at
// most the requested size) or a read error. After the script the source reports the end.
struct ScriptStep {
  std::string bytes;
  bool error = false;
};

class ScriptedSource {
 public:
  explicit ScriptedSource(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

  std::ptrdiff_t read(char* buffer, std::size_t size) {
    requested_sizes.push_back(size);
    if (next_ == steps_.size()) return 0;
    ScriptStep& step = steps_[next_];
    if (step.error) {
      ++next_;
      return kReadError;
    }
    const std::size_t count = std::min(size, step.bytes.size());
    std::copy_n(step.bytes.data(), count, buffer);
    step.bytes.erase(0, count);
    if (step.bytes.empty()) ++next_;
    return static_cast<std::ptrdiff_t>(count);
  }

  std::vector<std::size_t> requested_sizes;

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
};

struct Outcome {
  LineStatus status;
  std::string line;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "{" << testing::PrintToString(outcome.status) << ", "
      << testing::PrintToString(outcome.line) << "}";
}

struct FramingCase {
  const char* name;
  std::vector<ScriptStep> script;
  std::vector<Outcome> expected;  // every outcome up to and including the first end or error
  std::size_t buffer_bytes = common::kReadBufferBytes;
  std::size_t max_line = common::kUnboundedLine;
};

void PrintTo(const FramingCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<Outcome> read_all(ScriptedSource& source, std::size_t buffer_bytes,
                              std::size_t max_line, std::size_t limit) {
  common::LineReader reader([&source](char* b, std::size_t n) { return source.read(b, n); },
                            buffer_bytes, max_line);
  std::vector<Outcome> outcomes;
  std::string line;
  while (outcomes.size() < limit) {
    const LineStatus status = reader.next(line);
    outcomes.push_back({status, line});
    if (status == LineStatus::end || status == LineStatus::error) break;
  }
  return outcomes;
}

class LineFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(LineFraming, SplitsAndClassifiesLines) {
  const FramingCase& test = GetParam();
  ScriptedSource source(test.script);
  const auto outcomes =
      read_all(source, test.buffer_bytes, test.max_line, test.expected.size() + 2);
  EXPECT_EQ(outcomes, test.expected);
}

const Outcome kEnd{LineStatus::end, ""};
const Outcome kError{LineStatus::error, ""};
const Outcome kInvalid{LineStatus::invalid_utf8, ""};
const Outcome kTooLong{LineStatus::too_long, ""};
Outcome line(std::string text) {
  return {LineStatus::line, std::move(text)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineFraming,
    testing::Values(
        FramingCase{"nothing", {}, {kEnd}},
        FramingCase{"two_lines", {{"a\nbc\n"}}, {line("a"), line("bc"), kEnd}},
        FramingCase{"crlf", {{"stop\r\n"}}, {line("stop"), kEnd}},
        FramingCase{"only_one_cr_removed", {{"a\r\r\n"}}, {line("a\r"), kEnd}},
        FramingCase{"cr_inside_kept", {{"a\rb\n"}}, {line("a\rb"), kEnd}},
        FramingCase{"empty_lines", {{"\n\r\n"}}, {line(""), line(""), kEnd}},
        FramingCase{"last_line_unterminated", {{"a\nlast"}}, {line("a"), line("last"), kEnd}},
        FramingCase{"last_line_keeps_cr", {{"last\r"}}, {line("last\r"), kEnd}},
        FramingCase{
            "terminator_split_over_reads", {{"ab\r"}, {"\ncd\n"}}, {line("ab"), line("cd"), kEnd}},
        FramingCase{"character_split_over_reads", {{"\xC3"}, {"\xA9\n"}}, {line("\xC3\xA9"), kEnd}},
        FramingCase{"invalid_utf8_then_more", {{"\xFF\nok\n"}}, {kInvalid, line("ok"), kEnd}},
        FramingCase{"overlong_form", {{"\xC0\xAF\n"}}, {kInvalid, kEnd}},
        FramingCase{"surrogate", {{"\xED\xA0\x80\n"}}, {kInvalid, kEnd}},
        FramingCase{"invalid_last_line", {{"ok\n\xE2\x82"}}, {line("ok"), kInvalid, kEnd}},
        FramingCase{"error_first", {{"", true}}, {kError}},
        FramingCase{"error_drops_partial_line", {{"a\npart"}, {"", true}}, {line("a"), kError}},
        FramingCase{"longer_than_buffer",
                    {{"abcdefghij\nxy\n"}},
                    {line("abcdefghij"), line("xy"), kEnd},
                    4},
        FramingCase{
            "bound_exact_fits", {{"abc\nabc\r\n"}}, {line("abc"), line("abc"), kEnd}, 8192, 3},
        FramingCase{
            "bound_exceeded_then_more", {{"abcd\nxy\n"}}, {kTooLong, line("xy"), kEnd}, 8192, 3},
        FramingCase{
            "bound_exceeded_with_cr", {{"abcd\r\nxy\n"}}, {kTooLong, line("xy"), kEnd}, 8192, 3},
        FramingCase{"too_long_over_many_reads",
                    {{"abcdefghijklmnop\nok\n"}},
                    {kTooLong, line("ok"), kEnd},
                    4,
                    3},
        FramingCase{"too_long_last_line", {{"abcdef"}}, {kTooLong, kEnd}, 8192, 3},
        FramingCase{"too_long_wins_over_invalid",
                    {{"\xFF\xFF\xFF\xFF\nok\n"}},
                    {kTooLong, line("ok"), kEnd},
                    8192,
                    3}),
    [](const testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(LineReader, ErrorStaysErrorWithoutReadingAgain) {
  ScriptedSource source({{"", true}, {"a\n"}});
  common::LineReader reader([&source](char* b, std::size_t n) { return source.read(b, n); });
  std::string line = "old";
  EXPECT_EQ(reader.next(line), LineStatus::error);
  EXPECT_EQ(reader.next(line), LineStatus::error);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(source.requested_sizes.size(), 1u);
}

TEST(LineReader, EndStaysEnd) {
  ScriptedSource source({{"a"}});
  common::LineReader reader([&source](char* b, std::size_t n) { return source.read(b, n); });
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(reader.next(line), LineStatus::end);
  EXPECT_EQ(reader.next(line), LineStatus::end);
  EXPECT_TRUE(line.empty());
}

TEST(LineReader, ReadsThroughABufferOf8192Bytes) {
  const std::string long_line(20000, 'x');
  ScriptedSource source({{long_line + "\n"}});
  common::LineReader reader([&source](char* b, std::size_t n) { return source.read(b, n); });
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, long_line);
  ASSERT_FALSE(source.requested_sizes.empty());
  for (const std::size_t size : source.requested_sizes) EXPECT_EQ(size, 8192u);
}

TEST(LineReader, UnboundedLineMuchLongerThanTheBuffer) {
  const std::string long_line(1 << 20, 'y');
  ScriptedSource source({{long_line + "\r\n" + "z\n"}});
  common::LineReader reader([&source](char* b, std::size_t n) { return source.read(b, n); });
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line.size(), long_line.size());
  EXPECT_EQ(line, long_line);
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "z");
}

}  // namespace
