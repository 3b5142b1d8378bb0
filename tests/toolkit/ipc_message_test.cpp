#include "toolkit/ipc_message.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

using json = nlohmann::json;

TEST(ToolkitParseCall, ReadsJsonAndBytesPayloads) {
  auto with_args = parse_call(R"({"key":"k","cmd":"open_url","args":{"url":"x"}})");
  ASSERT_TRUE(with_args);
  EXPECT_EQ(with_args->key, "k");
  EXPECT_EQ(with_args->command, "open_url");
  EXPECT_EQ(*with_args->payload.json(), json({{"url", "x"}}));

  auto without_args = parse_call(R"({"key":"k","cmd":"lock"})");
  ASSERT_TRUE(without_args);
  EXPECT_EQ(*without_args->payload.json(), json::object());

  auto with_bytes = parse_call(R"({"key":"k","cmd":"upload","bytes":[0,127,255]})");
  ASSERT_TRUE(with_bytes);
  ASSERT_TRUE(with_bytes->payload.is_bytes());
  EXPECT_EQ(*with_bytes->payload.bytes(), (std::vector<std::uint8_t>{0, 127, 255}));
}

TEST(ToolkitParseCall, RefusesMalformedCalls) {
  const char* cases[] = {
      "",
      "not json",
      "[]",
      R"({"cmd":"lock"})",
      R"({"key":1,"cmd":"lock"})",
      R"({"key":"k"})",
      R"({"key":"k","cmd":["lock"]})",
      R"({"key":"k","cmd":"x","bytes":[256]})",
      R"({"key":"k","cmd":"x","bytes":[-1]})",
      R"({"key":"k","cmd":"x","bytes":[1.5]})",
      R"({"key":"k","cmd":"x","bytes":"AAE="})",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_call(text)) << text;
}

TEST(ToolkitEncodeAnswer, WrapsResolveAndReject) {
  EXPECT_EQ(json::parse(encode_answer({true, "ok"})), json({{"ok", true}, {"value", "ok"}}));
  EXPECT_EQ(json::parse(encode_answer({true, nullptr})), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(json::parse(encode_answer({false, "Command x not found"})),
            json({{"ok", false}, {"error", "Command x not found"}}));
}

TEST(ToolkitRequestKey, IsLongAndDiffersBetweenRuns) {
  std::string first = make_request_key(), second = make_request_key();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace toolkit
