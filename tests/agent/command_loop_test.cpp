#include "agent/command_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StopCase {
  const char* name;
  std::string line;  // terminator already removed
  bool is_stop;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

class StopCommand : public testing::TestWithParam<StopCase> {};

TEST_P(StopCommand, RecognisesOnlyTheStopObject) {
  EXPECT_EQ(agent::is_stop_command(GetParam().line), GetParam().is_stop) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StopCommand,
    testing::Values(
        StopCase{"exact", R"({"cmd":"stop"})", true},
        StopCase{"blanks_inside", R"({ "cmd" : "stop" })", true},
        StopCase{"blanks_around", " \t{\"cmd\":\"stop\"}  ", true},
        StopCase{"trailing_cr_kept_as_blank", "{\"cmd\":\"stop\"}\r", true},
        StopCase{"extra_member_after", R"({"cmd":"stop","x":1})", true},
        StopCase{"extra_member_before", R"({"x":0,"cmd":"stop"})", true},
        StopCase{"last_duplicate_counts", R"({"cmd":"x","cmd":"stop"})", true},
        StopCase{"earlier_duplicate_ignored", R"({"cmd":"stop","cmd":"x"})", false},
        StopCase{"capitals", R"({"cmd":"STOP"})", false},
        StopCase{"blank_in_string", R"({"cmd":"stop "})", false},
        StopCase{"member_in_capitals", R"({"CMD":"stop"})", false},
        StopCase{"cmd_is_array", R"({"cmd":["stop"]})", false},
        StopCase{"cmd_is_number", R"({"cmd":1})", false},
        StopCase{"no_cmd", R"({"x":"stop"})", false},
        StopCase{"array_holding_stop", R"([{"cmd":"stop"}])", false},
        StopCase{"followed_by_word", R"({"cmd":"stop"} now)", false},
        StopCase{"two_objects", R"({"cmd":"stop"}{"cmd":"stop"})", false},
        StopCase{"byte_order_mark_before", "\xEF\xBB\xBF{\"cmd\":\"stop\"}", false},
        StopCase{"empty", "", false}, StopCase{"blank", "   ", false},
        StopCase{"bare_word", "stop", false}, StopCase{"json_string", R"("stop")", false},
        StopCase{"null", "null", false}, StopCase{"true", "true", false},
        StopCase{"number", "7", false},
        StopCase{"nested_127_levels",
                 R"({"cmd":"stop","x":)" + std::string(126, '[') + std::string(126, ']') + "}",
                 true},
        StopCase{"nested_128_levels",
                 R"({"cmd":"stop","x":)" + std::string(127, '[') + std::string(127, ']') + "}",
                 false}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A source that hands out its chunks one read at a time and notes every read past the last one.
struct ScriptedSource {
  std::vector<std::string> chunks;
  std::ptrdiff_t last = 0;  // what a read past the chunks answers: 0 end, -1 error
  std::size_t next = 0;
  int reads_past_end = 0;

  common::ByteSource source() {
    return [this](char* buffer, std::size_t size) -> std::ptrdiff_t {
      if (next == chunks.size()) {
        ++reads_past_end;
        return last;
      }
      std::string& chunk = chunks[next];
      const std::size_t count = std::min(size, chunk.size());
      chunk.copy(buffer, count);
      chunk.erase(0, count);
      if (chunk.empty()) ++next;
      return static_cast<std::ptrdiff_t>(count);
    };
  }
};

struct LoopCase {
  const char* name;
  std::vector<std::string> chunks;
  std::ptrdiff_t last;
  bool ends_before_input_is_used_up;
};

void PrintTo(const LoopCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(CommandLoop, LeavesAtTheStopCommandAndAtTheEndOfUsableInput) {
  ScriptedSource input{GetParam().chunks, GetParam().last};
  agent::run_command_loop(input.source());
  if (GetParam().ends_before_input_is_used_up) {
    EXPECT_EQ(input.reads_past_end, 0);
  } else {
    EXPECT_EQ(input.reads_past_end, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CommandLoop,
    testing::Values(
        LoopCase{"input_already_ended", {}, 0, false},
        LoopCase{"read_error_at_once", {}, -1, false},
        LoopCase{"ignored_lines_then_end", {"\n", "{\"cmd\":\"STOP\"}\n", "[1]\n"}, 0, false},
        LoopCase{"ignored_lines_then_error", {"hello\n"}, -1, false},
        LoopCase{"stop_with_crlf", {"{\"cmd\":\"stop\"}\r\n", "more\n"}, 0, true},
        LoopCase{
            "stop_after_ignored_lines", {"x\n{\"cmd\":1}\n{\"cmd\":\"stop\"}\n", "y\n"}, 0, true},
        LoopCase{"stop_split_across_reads", {"{\"cmd\"", ":\"st", "op\"}\n", "z\n"}, 0, true},
        LoopCase{"invalid_utf8_line_ends_it", {"\xC3\x28\n", "x\n"}, 0, true},
        LoopCase{"surrogate_in_utf8_ends_it", {"{\"cmd\":\"\xED\xA0\x80\"}\n", "x\n"}, 0, true}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(CommandLoop, StopFollowedByMoreLinesInOneWriteNeverReadsOnward) {
  ScriptedSource input{{"{\"cmd\":\"stop\"}\n\xFF\xFE\n{\"cmd\":\"stop\"}\n", "later\n"}, 0};
  agent::run_command_loop(input.source());
  EXPECT_EQ(input.next, 1u);
  EXPECT_EQ(input.reads_past_end, 0);
}

}  // namespace
