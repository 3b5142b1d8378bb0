#include "toolkit/access.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitLocalOrigin, OnlyTheToolkitsOwnOriginCounts) {
  struct Case {
    std::string uri;
    bool local;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/", true},
      {"app://localhost", true},
      {"app://localhost?x=1", true},
      {"app://localhost.evil.example/index.html", false},
      {"app://localhostx/", false},
      {"app://localhost@evil/", false},
      {"app://localhost:8080/", false},
      {"http://localhost/index.html", false},
      {"https://app.localhost/", false},
      {"data:text/html,hello", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_local_origin(c.uri), c.local) << c.uri;
}

TEST(ToolkitCheckGrant, NeedsTheGrantTheWindowAndTheOrigin) {
  std::map<std::string, Grant> grants = {
      {"window.center", Grant{true, *parse_window_pattern("main")}},
      {"app.version", Grant{false, *parse_window_pattern("*")}},
      {"window.title", Grant{true, *parse_window_pattern("tool-?")}},
  };
  struct Case {
    std::string operation, uri, window;
    bool allowed;
  };
  const Case cases[] = {
      {"window.center", "app://localhost/index.html", "main", true},
      {"window.center", "app://localhost/index.html", "other", false},
      {"window.center", "app://localhost/index.html", "main2", false},
      {"window.center", "http://foreign.test/", "main", false},
      {"window.set_size", "app://localhost/index.html", "main", false},
      {"app.version", "http://foreign.test/", "anything", true},
      {"window.title", "app://localhost/", "tool-1", true},
      {"window.title", "app://localhost/", "tool-12", false},
  };
  for (const auto& c : cases) {
    auto refusal = check_grant(grants, c.operation, RequestSource{c.uri, c.window});
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.operation << " " << c.uri << " " << c.window;
  }
}

TEST(ToolkitCheckGrant, RefusalNamesTheOperationAndItsPermission) {
  auto refusal = check_grant({}, "window.set_size", RequestSource{"app://localhost/", "main"});
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("window.set_size not allowed"), std::string::npos) << *refusal;
  EXPECT_NE(refusal->find("window:allow-set-size"), std::string::npos) << *refusal;
}

}  // namespace
}  // namespace toolkit
