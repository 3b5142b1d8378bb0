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
  HookFlags() : queue_(common::make_bounded_queue<agent::HookReport>(agent::kKeyQueueCapacity)) {
    fake_os::reset();
    agent::ACTIVE.store(true);
    agent::DIAG.store(false);
    agent::KEY_TX.store(&queue_.first);
    agent::SESSION_LOCKS_UNREPORTED.store(0);
  }
  ~HookFlags() override {
    agent::KEY_TX.store(nullptr);
    agent::SESSION_LOCKS_UNREPORTED.store(0);
    agent::ACTIVE.store(true);
    agent::DIAG.store(false);
  }

  // The items queued so far, ended by a marker that this call sends.
  std::vector<agent::HookReport> queued_reports() {
    const agent::HookReport marker = agent::KeyPair{0xFFFFFFFF, false};
    EXPECT_TRUE(queue_.first.try_send(marker));
    std::vector<agent::HookReport> items;
    for (auto item = queue_.second.receive(); item && !(*item == marker);
         item = queue_.second.receive())
      items.push_back(*item);
    return items;
  }

  // The key pairs among them; any other item fails the test.
  std::vector<agent::KeyPair> queued() {
    std::vector<agent::KeyPair> pairs;
    for (const agent::HookReport& item : queued_reports()) {
      const agent::KeyPair* pair = std::get_if<agent::KeyPair>(&item);
      EXPECT_NE(pair, nullptr) << "a session lock among the keys";
      if (pair != nullptr) pairs.push_back(*pair);
    }
    return pairs;
  }

  std::pair<agent::KeySender, agent::KeyReceiver> queue_;
};

}  // namespace agent_test
