#include <gtest/gtest.h>

#include "toolkit/app_handle.h"

namespace toolkit {
namespace {

TEST(ToolkitEventName, LettersDigitsAndFourMarksOnly) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"show-help", true},
      {"hook-key", true},
      {"app:ready/now_1", true},
      {"A9", true},
      {"", false},
      {"show help", false},
      {"menu.click", false},
      {"caf\xC3\xA9", false},
      {"a*", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

TEST(ToolkitAppHandle, EmitsCompactJsonInMemberOrderAndRefusesBadNames) {
  std::vector<std::pair<std::string, std::string>> sent;
  AppHandle app([&](const std::string& event, const std::string& payload) {
    sent.emplace_back(event, payload);
  });
  AppHandle copy = app;
  EXPECT_FALSE(copy.emit("hook-key", {{"vk", 65}, {"down", true}}));
  EXPECT_FALSE(app.emit("auto-unlock", nullptr));
  auto error = app.emit("bad name", 1);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("alphanumeric"), std::string::npos);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0],
            std::make_pair(std::string("hook-key"), std::string(R"({"vk":65,"down":true})")));
  EXPECT_EQ(sent[1], std::make_pair(std::string("auto-unlock"), std::string("null")));
}

TEST(ToolkitAppHandle, APayloadThatIsNotUtf8IsSentWithReplacementsNotThrown) {
  std::vector<std::string> sent;
  AppHandle app([&](const std::string&, const std::string& payload) { sent.push_back(payload); });
  EXPECT_FALSE(app.emit("hook-key", {{"text",
                                      "a\xFF"
                                      "b"}}));
  EXPECT_EQ(sent, std::vector<std::string>{"{\"text\":\"a\xEF\xBF\xBD"
                                           "b\"}"});
}

}  // namespace
}  // namespace toolkit
