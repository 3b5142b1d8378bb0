#include "common/diag_flag.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_env.h"

namespace {

struct DiagCase {
  const char* name;
  std::optional<std::string> value;
  bool expected;
};

void PrintTo(const DiagCase& c, std::ostream* out) {
  *out << c.name;
}

// Leaves the variable unset after each test, whatever the test set it to.
class DiagFlagEnv : public testing::Test {
 protected:
  void TearDown() override { test_env::set_diag(std::nullopt); }
};

class DiagFlag : public DiagFlagEnv, public testing::WithParamInterface<DiagCase> {};

TEST_P(DiagFlag, OnlyTheExactValueOneTurnsItOn) {
  test_env::set_diag(GetParam().value);
  EXPECT_EQ(common::diag_mode_from_env(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiagFlag,
    testing::Values(DiagCase{"unset", std::nullopt, false}, DiagCase{"empty", "", false},
                    DiagCase{"zero", "0", false}, DiagCase{"word_true", "true", false},
                    DiagCase{"eleven", "11", false}, DiagCase{"one_then_blank", "1 ", false},
                    DiagCase{"blank_then_one", " 1", false},
                    DiagCase{"fullwidth_one", "\xEF\xBC\x91", false}, DiagCase{"one", "1", true}),
    [](const testing::TestParamInfo<DiagCase>& info) { return std::string(info.param.name); });

TEST_F(DiagFlagEnv, InvalidTextIsOff) {
  test_env::set_diag_invalid();
  EXPECT_FALSE(common::diag_mode_from_env());
}

TEST_F(DiagFlagEnv, IsReadAnewOnEveryCall) {
  test_env::set_diag("1");
  EXPECT_TRUE(common::diag_mode_from_env());
  test_env::set_diag("0");
  EXPECT_FALSE(common::diag_mode_from_env());
}

}  // namespace
