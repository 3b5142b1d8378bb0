// Process-wide state shared between the agent's main thread and its hook procedures. Every access
// is a sequentially consistent atomic operation; no lock guards these.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/bounded_queue.h"

namespace agent {

// One key transition: a Windows virtual-key code and whether it was a press.
struct KeyPair {
  std::uint32_t vk = 0;
  bool down = false;
  friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

using KeySender = common::QueueSender<KeyPair>;
using KeyReceiver = common::QueueReceiver<KeyPair>;

inline constexpr std::size_t kKeyQueueCapacity = 256;

// True until the main thread begins to stop; the hooks act only while it holds.
extern std::atomic<bool> ACTIVE;
// Diagnostic mode: input passes through, keys are still reported.
extern std::atomic<bool> DIAG;
// The sending side of the key queue, offered to by the keyboard hook. Set once before any other
// thread of the agent exists, never cleared; the record it points to lives until the process ends.
extern std::atomic<const KeySender*> KEY_TX;

// Moves sender into a record that is never freed and stores its address in KEY_TX.
void install_key_sender(KeySender sender);

}  // namespace agent
