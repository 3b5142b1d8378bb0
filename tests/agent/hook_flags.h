// Sets the hooks' flags and a key queue for one test, and puts them back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "agent/agent_state.h"
#include "fake_os.h"

namespace agent {

// A failing assertion shows a key pair as {65, true}, not as raw bytes.
inline void PrintTo(const KeyPair& pair, std::ostream* out) {
  *out << "{" << pair.vk << ", " << (pair.down ? "true" : "false") << "}";
}

}  // namespace agent

namespace agent_test {

class HookFlags : public testing::Test {
 protected:
  HookFlags() : queue_(common::make_bounded_queue<agent::KeyPair>(agent::kKeyQueueCapacity)) {
    fake_os::reset();
    agent::ACTIVE.store(true);
    agent::DIAG.store(false);
    agent::KEY_TX.store(&queue_.first);
  }
  ~HookFlags() override {
    agent::KEY_TX.store(nullptr);
    agent::ACTIVE.store(true);
    agent::DIAG.store(false);
  }

  // The pairs queued so far, ended by a marker that this call sends.
  std::vector<agent::KeyPair> queued() {
    const agent::KeyPair marker{0xFFFFFFFF, false};
    EXPECT_TRUE(queue_.first.try_send(marker));
    std::vector<agent::KeyPair> pairs;
    for (auto pair = queue_.second.receive(); pair && !(*pair == marker);
         pair = queue_.second.receive())
      pairs.push_back(*pair);
    return pairs;
  }

  std::pair<agent::KeySender, agent::KeyReceiver> queue_;
};

}  // namespace agent_test
