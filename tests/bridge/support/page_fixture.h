// Tests that run real agents against one page for the whole test program: key forwarding is
// started once, with a recording sink, and every test leaves no agent recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/agent_control.h"
#include "bridge/key_forwarding.h"
#include "bridge/process_wide.h"
#include "support/recording_sink.h"
#include "support/wait.h"

namespace bridge_test {

inline constexpr const char* kStopLineBytes = "{\"cmd\":\"stop\"}\n";

inline RecordingSink& page() {
  static bridge::Immortal<RecordingSink> sink;
  return *sink;
}

inline bool agent_recorded() {
  return bridge::AGENT->lock()->has_value();
}

inline std::optional<std::intptr_t> recorded_process() {
  auto agent = bridge::AGENT->lock();
  if (!agent->has_value()) return std::nullopt;
  return (*agent)->process.get();
}

// Sends a marker pair after everything the readers queued so far and waits for it to reach the
// page; answers the pairs forwarded before it.
inline std::vector<bridge::KeyPair> keys_after_drain() {
  static std::uint32_t next_marker = 900000;
  const bridge::KeyPair marker{++next_marker, true};
  EXPECT_TRUE(eventually([&] { return bridge::HOOK_KEY_TX->get()->try_send(marker); }))
      << "the key queue stayed full";
  EXPECT_TRUE(eventually([&] {
    std::vector<bridge::KeyPair> keys = page().keys();
    return !keys.empty() && keys.back() == marker;
  })) << "the marker "
      << testing::PrintToString(marker)
      << " did not reach the page: " << testing::PrintToString(page().keys());
  std::vector<bridge::KeyPair> keys = page().keys();
  if (!keys.empty()) keys.pop_back();
  return keys;
}

class PageTest : public testing::Test {
 protected:
  void SetUp() override {
    static const bool started = (bridge::start_hook_key_forwarding(page().handle()), true);
    ASSERT_TRUE(started);
    page().release();
    page().clear();
  }
  void TearDown() override {
    page().release();
    bridge::stop_agent();
  }
};

}  // namespace bridge_test
