#include "toolkit/navigation.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitLocalOrigins, OnlyThePagesOfTheToolkitsOriginAndTheDevelopmentServer) {
  const LocalOrigins release;
  const LocalOrigins development(parse_url("http://localhost:1420/"));
  struct Case {
    std::string uri;
    bool in_release, in_development;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true, true},
      {"app://localhost/", true, true},
      {"app://localhost", true, true},
      {"app://localhost?x=1", true, true},
      {"app://localhost#top", true, true},
      {"app://localhost.evil.example/index.html", false, false},
      {"app://localhostx/", false, false},
      {"app://localhost@evil/", false, false},
      {"app://localhost:8080/", false, false},
      {"http://localhost:1420/", false, true},
      {"http://localhost:1420/index.html?x#y", false, true},
      {"http://localhost:1420", false, true},
      {"http://localhost:14200/", false, false},
      {"http://localhost:1420@evil.example/", false, false},
      {"http://localhost:1420.evil.example/", false, false},
      {"http://localhost/", false, false},
      {"https://localhost:1420/", false, false},
      {"http://127.0.0.1:1420/", false, false},
      {"https://app.localhost/", false, false},
      {"data:text/html,hello", false, false},
      {"about:blank", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(release.contains(c.uri), c.in_release) << c.uri;
    EXPECT_EQ(development.contains(c.uri), c.in_development) << c.uri;
  }
}

TEST(ToolkitLocalOrigins, NamesEachOriginAsPagesSeeItAndAsThePageScriptPatterns) {
  const LocalOrigins release;
  EXPECT_EQ(release.list(), std::vector<std::string>{"app://localhost"});
  EXPECT_EQ(release.page_patterns(), std::vector<std::string>{"app://localhost/*"});
  const LocalOrigins development(parse_url("http://localhost:1420/"));
  EXPECT_EQ(development.list(),
            (std::vector<std::string>{"app://localhost", "http://localhost:1420"}));
  EXPECT_EQ(development.page_patterns(),
            (std::vector<std::string>{"app://localhost/*", "http://localhost/*"}));
}

TEST(ToolkitNavigation, TheWindowGoesOnlyToLocalPagesAndNothingOpensANewWindow) {
  const LocalOrigins origins(parse_url("http://localhost:1420/"));
  struct Case {
    std::string uri;
    NavigationTarget target;
    bool allowed;
  };
  const Case cases[] = {
      {"app://localhost/index.html", NavigationTarget::this_window, true},
      {"http://localhost:1420/", NavigationTarget::this_window, true},
      {"http://127.0.0.1:8000/", NavigationTarget::this_window, false},
      {"https://example.com/", NavigationTarget::this_window, false},
      {"file:///etc/passwd", NavigationTarget::this_window, false},
      {"about:blank", NavigationTarget::this_window, false},
      {"app://localhost/index.html", NavigationTarget::new_window, false},
      {"https://example.com/", NavigationTarget::new_window, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allows_navigation(origins, c.uri, c.target), c.allowed)
        << c.uri << " new window: " << (c.target == NavigationTarget::new_window);
  }
}

}  // namespace
}  // namespace toolkit
