#include "toolkit/ipc_message.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

using json = nlohmann::json;

constexpr const char* kKey = "k";
const std::string kNotFromInterface = "the request did not come from the toolkit's page interface";
const std::string kMalformed = "the request is not a well-formed call";
const std::string kTooDeep = "the request is not JSON nested at most 128 levels deep";
const std::string kTooLarge = "the request is larger than 1048576 bytes";

IncomingCall call_of(const std::string& text) {
  auto message = read_message(text, kKey);
  const auto* call = std::get_if<IncomingCall>(&message);
  if (!call) {
    const auto* refusal = std::get_if<std::string>(&message);
    ADD_FAILURE() << text << " refused: " << (refusal ? *refusal : "(an introduction)");
    return {};
  }
  return std::move(*std::get_if<IncomingCall>(&message));
}

std::string refusal_of(const std::string& text) {
  auto message = read_message(text, kKey);
  const auto* refusal = std::get_if<std::string>(&message);
  return refusal ? *refusal : "(read)";
}

// A call whose "args" is this many arrays deep, padded with spaces to size bytes when given.
std::string call_with_depth(int depth, std::size_t size = 0) {
  std::string args = std::string(depth, '[') + std::string(depth, ']');
  std::string text = R"({"key":"k","document":"d","cmd":"echo","args":)" + args + "}";
  if (text.size() < size) text.insert(text.size() - 1, size - text.size(), ' ');
  return text;
}

TEST(ToolkitReadMessage, ReadsCallsWithJsonAndBytesPayloads) {
  IncomingCall with_args =
      call_of(R"({"key":"k","document":"d1","cmd":"open_url","args":{"url":"x"}})");
  EXPECT_EQ(with_args.document, "d1");
  EXPECT_EQ(with_args.command, "open_url");
  EXPECT_EQ(*with_args.payload.json(), json({{"url", "x"}}));

  IncomingCall without_args = call_of(R"({"key":"k","document":"d","cmd":"lock"})");
  EXPECT_EQ(*without_args.payload.json(), json::object());

  IncomingCall with_bytes = call_of(R"({"key":"k","document":"d","cmd":"up","bytes":[0,127,255]})");
  ASSERT_TRUE(with_bytes.payload.is_bytes());
  EXPECT_EQ(*with_bytes.payload.bytes(), (std::vector<std::uint8_t>{0, 127, 255}));
}

TEST(ToolkitReadMessage, ReadsAnIntroduction) {
  auto message = read_message(R"({"key":"k","introduce":true})", kKey);
  EXPECT_TRUE(std::holds_alternative<Introduction>(message));
}

TEST(ToolkitReadMessage, RefusesWhatIsNotACallOfThisRun) {
  struct Case {
    std::string text, refusal;
  };
  const Case cases[] = {
      {"", kTooDeep},
      {"not json", kTooDeep},
      {R"({"key":"k","document":"d","cmd":"x"} x)", kTooDeep},
      {"[]", kNotFromInterface},
      {R"({"cmd":"lock"})", kNotFromInterface},
      {R"({"key":1,"document":"d","cmd":"lock"})", kNotFromInterface},
      {R"({"key":"guess","document":"d","cmd":"lock"})", kNotFromInterface},
      // The key is checked before the payload is looked at.
      {R"({"key":"guess","document":"d","cmd":"x","bytes":[256]})", kNotFromInterface},
      {R"({"key":"k"})", kMalformed},
      {R"({"key":"k","cmd":"lock"})", kMalformed},
      {R"({"key":"k","document":1,"cmd":"lock"})", kMalformed},
      {R"({"key":"k","document":"d","cmd":["lock"]})", kMalformed},
      {R"({"key":"k","document":"d","cmd":"x","bytes":[256]})", kMalformed},
      {R"({"key":"k","document":"d","cmd":"x","bytes":[-1]})", kMalformed},
      {R"({"key":"k","document":"d","cmd":"x","bytes":[1.5]})", kMalformed},
      {R"({"key":"k","document":"d","cmd":"x","bytes":"AAE="})", kMalformed},
      {R"({"key":"k","introduce":false})", kMalformed},
      {R"({"key":"k","introduce":true,"cmd":"lock"})", kMalformed},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.text), c.refusal) << c.text;
}

TEST(ToolkitReadMessage, BoundsSizeAndDepthBeforeAnythingElse) {
  // The message object is one level; its arguments may take the rest.
  EXPECT_EQ(call_of(call_with_depth(126)).command, "echo");
  EXPECT_EQ(refusal_of(call_with_depth(127)), kTooDeep);
  // Deep enough to overflow the stack of a recursive reader or copy; refused, never read.
  EXPECT_EQ(refusal_of(call_with_depth(150000)), kTooDeep);
  EXPECT_EQ(refusal_of(R"({"key":"guess","args":)" + std::string(150000, '[')), kTooDeep);

  EXPECT_EQ(call_of(call_with_depth(1, kMaxCallBytes)).command, "echo");
  EXPECT_EQ(refusal_of(call_with_depth(1, kMaxCallBytes + 1)), kTooLarge);
  EXPECT_EQ(refusal_of(std::string(kMaxCallBytes + 1, '[')), kTooLarge);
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
