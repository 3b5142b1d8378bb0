#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/key_forwarding.h"
#include "support/recording_sink.h"

namespace {

using bridge::HookKeyPayload;
using bridge::KeyPair;

struct PayloadCase {
  const char* name;
  HookKeyPayload payload;
  std::string text;
};

void PrintTo(const PayloadCase& c, std::ostream* out) {
  *out << c.name;
}

class HookKeyPayloadText : public testing::TestWithParam<PayloadCase> {};

TEST_P(HookKeyPayloadText, IsCompactWithVkFirst) {
  EXPECT_EQ(bridge::to_json(GetParam().payload).dump(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HookKeyPayloadText,
    testing::Values(PayloadCase{"press", {65, true}, R"({"vk":65,"down":true})"},
                    PayloadCase{"release_of_code_zero", {0, false}, R"({"vk":0,"down":false})"},
                    PayloadCase{
                        "largest_code", {4294967295u, false}, R"({"vk":4294967295,"down":false})"}),
    [](const testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

TEST(ForwardHookKeys, SendsEveryPairInQueueOrderAndEndsWithoutSender) {
  bridge_test::RecordingSink sink;
  auto [sender, receiver] = common::make_bounded_queue<KeyPair>(bridge::kKeyQueueCapacity);
  const std::vector<KeyPair> pairs = {{65, true}, {65, false}, {0, false}, {4294967295u, true}};
  for (const KeyPair& pair : pairs) ASSERT_TRUE(sender.try_send(pair));
  { auto gone = std::move(sender); }

  bridge::forward_hook_keys(std::move(receiver), sink.handle());

  EXPECT_EQ(sink.keys(), pairs);
  EXPECT_EQ(sink.count(bridge::kHookKeyEvent), pairs.size());
  ASSERT_FALSE(sink.events().empty());
  EXPECT_EQ(sink.events().front().payload, R"({"vk":65,"down":true})")
      << "the page receives vk before down";
}

}  // namespace
