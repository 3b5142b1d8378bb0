// Waiting for something another process or thread does, with a margin no loaded machine reaches.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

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

}  // namespace bridge_test
