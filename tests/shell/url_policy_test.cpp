#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "shell/open_url.h"

namespace {

struct AddressCase {
  std::string text;
  bool openable;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.text);
}

class WebAddressPolicy : public testing::TestWithParam<AddressCase> {};

TEST_P(WebAddressPolicy, OpensOnlyAbsoluteWebAddresses) {
  EXPECT_EQ(shell::is_openable_web_address(GetParam().text), GetParam().openable)
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebAddressPolicy,
    testing::Values(
        AddressCase{"https://sparvel.app/support#fn-lock-win", true},
        AddressCase{"http://localhost:1420/", true}, AddressCase{"HTTPS://Example.org", true},
        AddressCase{"https://example.org?q=1", true}, AddressCase{"file:///etc/passwd", false},
        AddressCase{"javascript:alert(1)", false}, AddressCase{"/support#windows", false},
        AddressCase{"support", false}, AddressCase{"", false}, AddressCase{"https://", false},
        AddressCase{"https:///path", false}, AddressCase{"ftp://example.org/", false},
        AddressCase{"https//example.org", false},
        AddressCase{std::string("https://example.org/\0evil", 25), false},
        AddressCase{"https://example.org/a b", false}, AddressCase{"https://example.org/\n", false},
        AddressCase{" https://example.org/", false}, AddressCase{"https://example.org/\xff", false},
        AddressCase{"mailto:someone@example.org", false}));

}  // namespace
