#include "toolkit/args.h"

#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/command.h"

namespace toolkit {
namespace {

using json = nlohmann::json;

Payload json_payload(const char* text) {
  return Payload{json::parse(text)};
}

TEST(ToolkitDescribeJsonValue, NamesTheKindAndTheValue) {
  struct Case {
    const char* json_text;
    std::string description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-7", "integer `-7`"},
      {"1.5", "floating point `1.5`"},
      {"\"x\"", "string \"x\""},
      {"\"say \\\"hi\\\"\"", "string \"say \\\"hi\\\"\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_json_value(json::parse(c.json_text)), c.description) << c.json_text;
  }
}

TEST(ToolkitArgReader, ReadsStringsAndBooleansOfTheRightType) {
  Payload payload = json_payload(R"({"url": "", "visible": false, "app": 1, "extra": [1]})");
  ArgReader args(payload, "open_url");
  EXPECT_EQ(args.string("url"), "");
  EXPECT_EQ(args.boolean("visible"), false);
  EXPECT_EQ(args.error(), "");
}

TEST(ToolkitArgReader, RejectsWithTheStandardTexts) {
  struct Case {
    const char* command;
    const char* key;
    bool want_bool;
    const char* payload;
    std::string error;
  };
  const Case cases[] = {
      {"open_url", "url", false, "{}",
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", "url", false, "[\"https://x\"]",
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", "url", false, "null",
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", "url", false, R"({"URL": "x"})",
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", "url", false, R"({"url": 5})",
       "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string"},
      {"open_url", "url", false, R"({"url": null})",
       "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
      {"set_menu_visible", "visible", true, R"({"visible": "false"})",
       "invalid args `visible` for command `set_menu_visible`: invalid type: string \"false\", "
       "expected a boolean"},
      {"set_menu_visible", "visible", true, R"({"visible": 0})",
       "invalid args `visible` for command `set_menu_visible`: invalid type: integer `0`, "
       "expected a boolean"},
      {"set_menu_visible", "visible", true, R"({"visible": true, "visible": 1.5})",
       "invalid args `visible` for command `set_menu_visible`: invalid type: floating point "
       "`1.5`, expected a boolean"},
  };
  for (const auto& c : cases) {
    Payload payload = json_payload(c.payload);
    ArgReader args(payload, c.command);
    bool read = c.want_bool ? args.boolean(c.key).has_value() : args.string(c.key).has_value();
    EXPECT_FALSE(read) << c.payload;
    EXPECT_EQ(args.error(), c.error) << c.payload;
  }
}

TEST(ToolkitArgReader, NumbersAreRangeCheckedBeforeAnyConversion) {
  struct Case {
    json value;
    std::optional<std::uint64_t> whole;
    std::optional<double> within;  // from -100 to 100
    std::string error;             // of the whole-number read
  };
  const std::string prefix = "invalid args `n` for command `event.listen`: ";
  const std::string range = ", expected a whole number from 0 to 9007199254740992";
  const Case cases[] = {
      {0, 0u, 0.0, ""},
      {7, 7u, 7.0, ""},
      {100.0, 100u, 100.0, ""},
      {-100, std::nullopt, -100.0, prefix + "invalid value: integer `-100`" + range},
      {-1, std::nullopt, -1.0, prefix + "invalid value: integer `-1`" + range},
      {2.5, std::nullopt, 2.5, prefix + "invalid value: floating point `2.5`" + range},
      {9007199254740992.0, 9007199254740992u, std::nullopt, ""},
      {9007199254740994.0, std::nullopt, std::nullopt,
       prefix + "invalid value: floating point `9.007199254740994e+15`" + range},
      {18446744073709551615u, std::nullopt, std::nullopt,
       prefix + "invalid value: integer `18446744073709551615`" + range},
      {1e300, std::nullopt, std::nullopt,
       prefix + "invalid value: floating point `1e+300`" + range},
      {std::nan(""), std::nullopt, std::nullopt,
       prefix + "invalid value: floating point `null`" + range},
      {"7", std::nullopt, std::nullopt, prefix + "invalid type: string \"7\", expected a number"},
  };
  for (const auto& c : cases) {
    Payload payload{json{{"n", c.value}}};
    ArgReader whole(payload, "event.listen");
    EXPECT_EQ(whole.whole_number("n"), c.whole) << c.value;
    EXPECT_EQ(whole.error(), c.error) << c.value;
    ArgReader within(payload, "window.set_size");
    EXPECT_EQ(within.number_within("n", -100, 100), c.within) << c.value;
    EXPECT_EQ(within.error().empty(), c.within.has_value()) << within.error();
  }
  Payload huge{json{{"width", 1e10}}};
  ArgReader args(huge, "window.set_size");
  EXPECT_FALSE(args.number_within("width", -2147483648, 2147483647));
  EXPECT_EQ(args.error(),
            "invalid args `width` for command `window.set_size`: invalid value: floating point "
            "`10000000000.0`, expected a number from -2147483648 to 2147483647");
}

TEST(ToolkitArgReader, RejectsABytesPayload) {
  Payload payload{std::vector<std::uint8_t>{1, 2, 3}};
  ArgReader args(payload, "set_menu_visible");
  EXPECT_FALSE(args.boolean("visible"));
  EXPECT_EQ(args.error(),
            "invalid args `visible` for command `set_menu_visible`: command set_menu_visible "
            "expected a value for key visible but the IPC call used a bytes payload");
}

TEST(ToolkitArgReader, KeepsTheFirstFailure) {
  Payload payload = json_payload(R"({"b": 1})");
  ArgReader args(payload, "cmd");
  EXPECT_FALSE(args.string("a"));
  EXPECT_FALSE(args.boolean("b"));
  EXPECT_EQ(args.error(), "invalid args `a` for command `cmd`: command cmd missing required key a");
}

TEST(ToolkitCommandRequest, AnswersThePageExactlyOnce) {
  std::vector<Answer> answers;
  CommandRequest request("lock", Payload{}, AppHandle([](const auto&, const auto&) {}), Window(),
                         [&](Answer answer) { answers.push_back(std::move(answer)); });
  EXPECT_FALSE(request.answered());
  request.resolve("ok");
  request.reject("late");
  request.resolve(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[0].value, "ok");
  EXPECT_TRUE(request.answered());
}

TEST(ToolkitCommandRequest, NotFoundTextCarriesTheNameAsSent) {
  EXPECT_EQ(command_not_found_text("Lock "), "Command Lock  not found");
}

}  // namespace
}  // namespace toolkit
