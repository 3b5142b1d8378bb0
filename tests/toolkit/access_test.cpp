#include "toolkit/access.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitCheckGrant, NeedsTheGrantTheWindowAndTheOrigin) {
  std::map<std::string, Grant> grants = {
      {"window.center", Grant{true, *parse_window_pattern("main")}},
      {"app.version", Grant{false, *parse_window_pattern("*")}},
      {"window.title", Grant{true, *parse_window_pattern("tool-?")}},
  };
  struct Case {
    std::string operation;
    bool local;
    std::string window;
    bool allowed;
  };
  const Case cases[] = {
      {"window.center", true, "main", true},    {"window.center", true, "other", false},
      {"window.center", true, "main2", false},  {"window.center", false, "main", false},
      {"window.set_size", true, "main", false}, {"app.version", false, "anything", true},
      {"window.title", true, "tool-1", true},   {"window.title", true, "tool-12", false},
  };
  for (const auto& c : cases) {
    auto refusal = check_grant(grants, c.operation, RequestSource{c.local, c.window});
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.operation << " " << c.local << " " << c.window;
  }
}

TEST(ToolkitCheckGrant, RefusalNamesTheOperationAndItsPermission) {
  auto refusal = check_grant({}, "window.set_size", RequestSource{true, "main"});
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("window.set_size not allowed"), std::string::npos) << *refusal;
  EXPECT_NE(refusal->find("window:allow-set-size"), std::string::npos) << *refusal;
}

}  // namespace
}  // namespace toolkit
