#include "toolkit/ipc_message.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

using json = nlohmann::json;

constexpr const char* kKey = "k";
const std::string kNotFromInterface = "the request did not come from the toolkit's page interface";
const std::string kMalformed = "the request is not a well-formed call";
const std::string kNotJson = "the request is not JSON nested at most 127 levels deep";
const std::string kTooLarge = "the request is larger than 1048576 bytes";
const std::string kNotFromShowingPage =
    "the request did not come from the page showing in the window";
const std::string kNotShowingDocument = "the document is not the one showing in the window";

// "TOKEN" in a message's text stands for the token of the document showing in the fixture's gate.
class ToolkitReadMessage : public ::testing::Test {
 protected:
  ToolkitReadMessage() {
    gate.committed(true);
    token = *gate.introduce();
  }

  std::string with_token(std::string text) const {
    for (auto at = text.find("TOKEN"); at != std::string::npos; at = text.find("TOKEN"))
      text.replace(at, 5, token);
    return text;
  }

  std::variant<Introduction, IncomingCall, std::string> read(const std::string& text) const {
    return read_message(with_token(text), kKey, gate);
  }

  IncomingCall call_of(const std::string& text) const {
    auto message = read(text);
    if (auto* call = std::get_if<IncomingCall>(&message)) return std::move(*call);
    const auto* refusal = std::get_if<std::string>(&message);
    ADD_FAILURE() << text << " refused: " << (refusal ? *refusal : "(an introduction)");
    return {};
  }

  std::string refusal_of(const std::string& text) const {
    auto message = read(text);
    const auto* refusal = std::get_if<std::string>(&message);
    return refusal ? *refusal : "(read)";
  }

  // A call whose "args" is this many arrays deep, padded with spaces to size bytes when given.
  std::string call_with_depth(int depth, std::size_t size = 0) const {
    std::string args = std::string(depth, '[') + std::string(depth, ']');
    std::string text =
        with_token(R"({"key":"k","document":"TOKEN","cmd":"echo","args":)" + args + "}");
    if (text.size() < size) text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
  }

  DocumentGate gate;
  std::string token;
};

TEST_F(ToolkitReadMessage, ReadsCallsWithJsonAndBytesPayloads) {
  IncomingCall with_args =
      call_of(R"({"key":"k","document":"TOKEN","cmd":"open_url","args":{"url":"x"}})");
  EXPECT_TRUE(with_args.local);
  EXPECT_EQ(with_args.command, "open_url");
  EXPECT_EQ(*with_args.payload.json(), json({{"url", "x"}}));

  IncomingCall without_args = call_of(R"({"key":"k","document":"TOKEN","cmd":"lock"})");
  EXPECT_EQ(*without_args.payload.json(), json::object());

  IncomingCall with_bytes =
      call_of(R"({"key":"k","document":"TOKEN","cmd":"up","bytes":[0,127,255]})");
  ASSERT_TRUE(with_bytes.payload.is_bytes());
  EXPECT_EQ(*with_bytes.payload.bytes(), (std::vector<std::uint8_t>{0, 127, 255}));
}

TEST_F(ToolkitReadMessage, ACallOfAForeignDocumentIsKnownAsForeign) {
  gate.loading();
  gate.committed(false);
  token = *gate.introduce();
  EXPECT_FALSE(call_of(R"({"key":"k","document":"TOKEN","cmd":"lock"})").local);
}

TEST_F(ToolkitReadMessage, RefusesWhatIsNotACallOfThisRun) {
  struct Case {
    std::string text, refusal;
  };
  const Case cases[] = {
      {"", kNotJson},
      {"not json", kNotJson},
      {"{\"key\" \"k\"}", kNotJson},
      {R"({"key":"k","document":"TOKEN","cmd":"x"} x)", kNotJson},
      {"[]", kNotFromInterface},
      {"{}", kNotFromInterface},
      {R"("k")", kNotFromInterface},
      {R"({"cmd":"lock"})", kNotFromInterface},
      {R"({"key":1,"document":"TOKEN","cmd":"lock"})", kNotFromInterface},
      {R"({"key":["k"],"document":"TOKEN","cmd":"lock"})", kNotFromInterface},
      {R"({"key":"guess","document":"TOKEN","cmd":"lock"})", kNotFromInterface},
      // The page script writes the key first; a message that opens otherwise is not its.
      {R"({"document":"TOKEN","key":"k","cmd":"lock"})", kNotFromInterface},
      {R"({"key":"k"})", kMalformed},
      {R"({"key":"k","cmd":"lock"})", kMalformed},
      {R"({"key":"k","cmd":"lock","document":"TOKEN"})", kMalformed},
      {R"({"key":"k","document":1,"cmd":"lock"})", kMalformed},
      {R"({"key":"k","document":null,"cmd":"lock"})", kMalformed},
      {R"({"key":"k","document":"TOKEN","cmd":["lock"]})", kMalformed},
      {R"({"key":"k","document":"TOKEN"})", kMalformed},
      {R"({"key":"k","document":"TOKEN","cmd":"x","bytes":[256]})", kMalformed},
      {R"({"key":"k","document":"TOKEN","cmd":"x","bytes":[-1]})", kMalformed},
      {R"({"key":"k","document":"TOKEN","cmd":"x","bytes":[1.5]})", kMalformed},
      {R"({"key":"k","document":"TOKEN","cmd":"x","bytes":"AAE="})", kMalformed},
      // A member named twice keeps its last value, which must still be the key and the token.
      {R"({"key":"k","document":"TOKEN","cmd":"x","key":"other"})", kMalformed},
      {R"({"key":"k","document":"TOKEN","cmd":"x","document":"other"})", kMalformed},
      {R"({"key":"k","document":"0123456789abcdef0123456789abcdef","cmd":"x"})",
       kNotFromShowingPage},
      {R"({"key":"k","document":"","cmd":"x"})", kNotFromShowingPage},
      // This document has introduced itself already.
      {R"({"key":"k","introduce":true})", kNotShowingDocument},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.text), c.refusal) << c.text;
}

TEST_F(ToolkitReadMessage, KeyAndTokenAreCheckedBeforeThePayloadIsParsed) {
  // Each payload would fail the parse, so a refusal other than the parse's shows it was not parsed.
  const std::string deep = std::string(150000, '[');
  struct Case {
    std::string text, refusal;
  };
  const Case cases[] = {
      {R"({"key":"guess","document":"TOKEN","cmd":"x","args":)" + deep, kNotFromInterface},
      {R"({"key":"guess","args":)" + deep, kNotFromInterface},
      {R"({"key":)" + deep, kNotFromInterface},
      {R"({"key":"guess","document":"TOKEN","cmd":"x","args":{"a":})", kNotFromInterface},
      {R"({"key":"guess","document":"TOKEN","cmd":"x","bytes":[256]})", kNotFromInterface},
      {R"({"cmd":"x","key":"k","document":"TOKEN","args":)" + deep, kNotFromInterface},
      {R"({"key":"k","cmd":"x","args":)" + deep, kMalformed},
      {R"({"key":"k","document":"stale","cmd":"x","args":)" + deep, kNotFromShowingPage},
      {R"({"key":"k","introduce":true,"args":)" + deep, kNotShowingDocument},
      // Once key and token are admitted, the whole message is parsed.
      {R"({"key":"k","document":"TOKEN","cmd":"x","args":)" + deep, kNotJson},
      {R"({"key":"k","document":"TOKEN","cmd":"x","args":{"a":})", kNotJson},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.text), c.refusal) << c.text.substr(0, 80);

  // While another document is on its way even the showing one's token is not admitted.
  gate.loading();
  EXPECT_EQ(refusal_of(R"({"key":"k","document":"TOKEN","cmd":"x","args":)" + deep),
            kNotFromShowingPage);
}

TEST_F(ToolkitReadMessage, ReadsAnIntroductionOnlyWhenTheDocumentMayIntroduceItself) {
  gate.loading();
  EXPECT_EQ(refusal_of(R"({"key":"k","introduce":true})"), kNotShowingDocument);
  gate.committed(true);
  struct Case {
    std::string text, refusal;
  };
  const Case cases[] = {
      {R"({"key":"k","introduce":false})", kMalformed},
      {R"({"key":"k","introduce":1})", kMalformed},
      {R"({"key":"k","introduce":true,"cmd":"lock"})", kMalformed},
      {R"({"key":"k","introduce":true,"key":"other"})", kMalformed},
      {R"({"key":"k","introduce":true)", kNotJson},
      {R"({"key":"k","introduce":true})", "(read)"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.text), c.refusal) << c.text;
  EXPECT_TRUE(std::holds_alternative<Introduction>(read(R"({"key":"k","introduce":true})")));
}

TEST_F(ToolkitReadMessage, BoundsSizeFirstAndDepthOnceAdmitted) {
  // The message object is one level; its arguments may take the rest, up to 127 in all.
  EXPECT_EQ(call_of(call_with_depth(126)).command, "echo");
  EXPECT_EQ(refusal_of(call_with_depth(127)), kNotJson);
  // Deep enough to overflow the stack of a recursive reader or copy; refused, never built.
  EXPECT_EQ(refusal_of(call_with_depth(150000)), kNotJson);

  EXPECT_EQ(call_of(call_with_depth(1, kMaxCallBytes)).command, "echo");
  EXPECT_EQ(refusal_of(call_with_depth(1, kMaxCallBytes + 1)), kTooLarge);
  EXPECT_EQ(refusal_of(std::string(kMaxCallBytes + 1, '[')), kTooLarge);
  EXPECT_EQ(refusal_of(R"({"key":"guess")" + std::string(kMaxCallBytes, ' ') + "}"), kTooLarge);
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
