#include "common/diag_flag.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "test_env.h"

namespace {

// The two switches read the same way, each from its own variable only.
struct Switch {
  const char* variable;
  const char* other;  // the other switch's variable, set to "1" throughout
  bool (*read)();
};

const Switch kSwitches[] = {
    {"SPARVEL_DIAG", "SPARVEL_PUT_BACK", common::diag_mode_from_env},
    {"SPARVEL_PUT_BACK", "SPARVEL_DIAG", common::put_back_mode_from_env},
};

struct DiagCase {
  const char* name;
  std::optional<std::string> value;
  bool expected;
};

void PrintTo(const DiagCase& c, std::ostream* out) {
  *out << c.name;
}

// Leaves both variables unset after each test, whatever the test set them to.
class DiagFlagEnv : public testing::Test {
 protected:
  void TearDown() override {
    for (const Switch& s : kSwitches) test_env::set_diag(std::nullopt, s.variable);
  }
};

class DiagFlag : public DiagFlagEnv,
                 public testing::WithParamInterface<std::tuple<std::size_t, DiagCase>> {};

TEST_P(DiagFlag, OnlyTheExactValueOneTurnsItOn) {
  const Switch& s = kSwitches[std::get<0>(GetParam())];
  const DiagCase& c = std::get<1>(GetParam());
  test_env::set_diag("1", s.other);
  test_env::set_diag(c.value, s.variable);
  EXPECT_EQ(s.read(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiagFlag,
    testing::Combine(testing::Values(std::size_t{0}, std::size_t{1}),
                     testing::Values(DiagCase{"unset", std::nullopt, false},
                                     DiagCase{"empty", "", false}, DiagCase{"zero", "0", false},
                                     DiagCase{"word_true", "true", false},
                                     DiagCase{"eleven", "11", false},
                                     DiagCase{"one_then_blank", "1 ", false},
                                     DiagCase{"blank_then_one", " 1", false},
                                     DiagCase{"fullwidth_one", "\xEF\xBC\x91", false},
                                     DiagCase{"one", "1", true})),
    [](const testing::TestParamInfo<std::tuple<std::size_t, DiagCase>>& info) {
      const std::string variable = kSwitches[std::get<0>(info.param)].variable;
      return variable.substr(8) + "_" + std::get<1>(info.param).name;
    });

TEST_F(DiagFlagEnv, InvalidTextIsOff) {
  for (const Switch& s : kSwitches) {
    test_env::set_diag_invalid(s.variable);
    EXPECT_FALSE(s.read()) << s.variable;
  }
}

TEST_F(DiagFlagEnv, IsReadAnewOnEveryCall) {
  for (const Switch& s : kSwitches) {
    test_env::set_diag("1", s.variable);
    EXPECT_TRUE(s.read()) << s.variable;
    test_env::set_diag("0", s.variable);
    EXPECT_FALSE(s.read()) << s.variable;
  }
}

}  // namespace
