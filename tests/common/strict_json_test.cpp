#include "common/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested_arrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

std::string nested_objects(int levels) {
  std::string text;
  for (int i = 1; i < levels; ++i) text += "{\"a\":";
  text += "{}";
  for (int i = 1; i < levels; ++i) text += "}";
  return text;
}

struct ParseCase {
  const char* name;
  std::string text;
  bool parses;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.name;
}

class StrictJsonParse : public testing::TestWithParam<ParseCase> {};

TEST_P(StrictJsonParse, AcceptsOneValueWithJsonWhiteSpaceOnly) {
  EXPECT_EQ(common::parse_strict_json(GetParam().text).has_value(), GetParam().parses);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrictJsonParse,
    testing::Values(
        ParseCase{"object", R"({"cmd":"stop"})", true},
        ParseCase{"white_space_around", " \t\r\n{\"cmd\":\"stop\"} \t\r\n", true},
        ParseCase{"scalar", "42", true}, ParseCase{"string", "\"x\"", true},
        ParseCase{"empty", "", false}, ParseCase{"blank", " \t ", false},
        ParseCase{"trailing_letter", "{} x", false}, ParseCase{"two_values", "{}{}", false},
        ParseCase{"trailing_comma", "[1,]", false}, ParseCase{"truncated", "{\"a\":", false},
        ParseCase{"form_feed_after", "{}\f", false},
        ParseCase{"vertical_tab_before", "\v{}", false},
        ParseCase{"no_break_space_after", "{}\xC2\xA0", false},
        ParseCase{"byte_order_mark_before", "\xEF\xBB\xBF{}", false},
        ParseCase{"nul_after", std::string("{}\0", 3), false},
        ParseCase{"comment", "/* c */{}", false}, ParseCase{"single_quotes", "{'a':1}", false},
        ParseCase{"lone_surrogate_escape", R"(["\ud800"])", false},
        ParseCase{"invalid_utf8_in_string", "[\"\xFF\"]", false},
        ParseCase{"arrays_127_levels", nested_arrays(127), true},
        ParseCase{"arrays_128_levels", nested_arrays(128), false},
        ParseCase{"objects_127_levels", nested_objects(127), true},
        ParseCase{"objects_128_levels", nested_objects(128), false},
        ParseCase{"very_deep", nested_arrays(100000), false}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(StrictJson, KeepsTheValueBuilt) {
  const auto value = common::parse_strict_json(R"({"a":[1,{"b":null}],"c":"d","e":-2.5})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, nlohmann::json::parse(R"({"a":[1,{"b":null}],"c":"d","e":-2.5})"));
}

TEST(StrictJson, DeepestAcceptedNestingKeepsEveryLevel) {
  const auto value = common::parse_strict_json(nested_arrays(127));
  ASSERT_TRUE(value.has_value());
  const nlohmann::json* level = &*value;
  int depth = 0;
  while (level->is_array() && !level->empty()) {
    level = &(*level)[0];
    ++depth;
  }
  EXPECT_EQ(depth, 126);
  EXPECT_TRUE(level->is_array());
}

TEST(StrictJson, DuplicateMemberKeepsTheLastValue) {
  const auto value =
      common::parse_strict_json(R"({"cmd":"go","x":{"cmd":1,"cmd":2},"cmd":"stop"})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["cmd"], "stop");
  EXPECT_EQ((*value)["x"]["cmd"], 2);
  EXPECT_EQ(value->size(), 2u);
}

TEST(StrictJson, CompactOutputSortsMembersByBytes) {
  const nlohmann::json report = {{"vk", 65}, {"event", "key"}, {"down", true}};
  EXPECT_EQ(common::to_compact_json(report), R"({"down":true,"event":"key","vk":65})");

  // Upper case sorts before lower case, and a multi-byte name after every ASCII one.
  const auto mixed =
      common::parse_strict_json("{\"\xC3\xA9\":1,\"b\":[2, 3],\"B\":{},\"a\":\"x\"}");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(common::to_compact_json(*mixed), "{\"B\":{},\"a\":\"x\",\"b\":[2,3],\"\xC3\xA9\":1}");
}

TEST(StrictJson, LargestKeyCodeIsWrittenPlainDecimal) {
  const nlohmann::json report = {{"down", false}, {"event", "key"}, {"vk", 4294967295u}};
  EXPECT_EQ(common::to_compact_json(report), R"({"down":false,"event":"key","vk":4294967295})");
}

}  // namespace
