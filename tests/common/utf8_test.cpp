#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.name;
}

class Utf8Check : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, AcceptsOnlyWellFormedText) {
  EXPECT_EQ(common::is_valid_utf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Check,
    testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "stop", true},
                    Utf8Case{"nul_byte", std::string("a\0b", 3), true},
                    Utf8Case{"two_byte_smallest", "\xC2\x80", true},
                    Utf8Case{"three_byte_smallest", "\xE0\xA0\x80", true},
                    Utf8Case{"four_byte_smallest", "\xF0\x90\x80\x80", true},
                    Utf8Case{"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
                    Utf8Case{"before_surrogates", "\xED\x9F\xBF", true},
                    Utf8Case{"after_surrogates", "\xEE\x80\x80", true},
                    Utf8Case{"largest_code_point", "\xF4\x8F\xBF\xBF", true},
                    Utf8Case{"overlong_two_byte", "\xC0\xAF", false},
                    Utf8Case{"overlong_two_byte_c1", "\xC1\xBF", false},
                    Utf8Case{"overlong_three_byte", "\xE0\x9F\xBF", false},
                    Utf8Case{"overlong_four_byte", "\xF0\x8F\xBF\xBF", false},
                    Utf8Case{"first_surrogate", "\xED\xA0\x80", false},
                    Utf8Case{"last_surrogate", "\xED\xBF\xBF", false},
                    Utf8Case{"above_largest", "\xF4\x90\x80\x80", false},
                    Utf8Case{"lead_f5", "\xF5\x80\x80\x80", false},
                    Utf8Case{"byte_ff", "a\xFF", false},
                    Utf8Case{"lone_continuation", "\x80", false},
                    Utf8Case{"truncated_at_end", "ok\xE2\x82", false},
                    Utf8Case{"lead_without_continuation", "\xC3(", false},
                    Utf8Case{"extra_continuation", "\xC3\xA9\xA9", false}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

}  // namespace
