// Waiting for something another process or thread does, with a margin no loaded machine reaches.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "bridge/command_order.h"

namespace bridge_test {

inline constexpr std::chrono::seconds kPatience{30};

// Polls until done() holds; false when it still does not after kPatience.
inline bool eventually(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits until the bridge's worker has done everything queued so far: a stop with its end by force
// and its put-back, the news of an agent's reader.
inline void worker_drained() {
  bridge::run_in_order_and_wait([] {});
}

}  // namespace bridge_test
