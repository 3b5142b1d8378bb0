#include "toolkit/config.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitSemVer, ParsesAndPrints) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"1.0.1", true},   {"0.0.0", true},    {"10.20.30-rc.1+build.5", true},
      {"1.0", false},    {"1.0.1.2", false}, {"01.0.1", false},
      {"1.0.x", false},  {"1.0.1-", false},  {"", false},
      {"-1.0.0", false}, {"1..0", false},
  };
  for (const auto& c : cases) {
    auto version = parse_semver(c.text);
    EXPECT_EQ(version.has_value(), c.valid) << c.text;
    if (version) {
      EXPECT_EQ(version->to_string(), c.text);
    }
  }
  auto version = *parse_semver("1.0.1");
  EXPECT_EQ(std::tie(version.major, version.minor, version.patch), std::make_tuple(1u, 0u, 1u));
}

TEST(ToolkitUrl, ParsesAbsoluteAddresses) {
  auto dev = parse_url("http://localhost:1420");
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->scheme, "http");
  EXPECT_EQ(dev->host, "localhost");
  EXPECT_EQ(dev->port, 1420);
  EXPECT_EQ(dev->path, "/");
  EXPECT_EQ(dev->to_string(), "http://localhost:1420/");
  for (const char* bad : {"index.html", "http://", "http://host:99999/", "http://host:x/",
                          "://host/", "http://user@host/"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

TEST(ToolkitWindowPattern, MatchesWholeNames) {
  struct Case {
    std::string glob, name;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything", true},
      {"tool-*", "tool-", true},
      {"tool-*", "tool-a-b", true},
      {"t?ol", "tool", true},
      {"t?ol", "tol", false},
      {"*-end", "a-end-end", true},
      {"a*b*c", "abxc", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowPattern{c.glob}.matches(c.name), c.matches) << c.glob << " ~ " << c.name;
  }
  EXPECT_FALSE(parse_window_pattern(""));
}

}  // namespace
}  // namespace toolkit
