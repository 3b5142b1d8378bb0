// Process-wide state shared between the agent's main thread and its hook procedures. Every access
// is a sequentially consistent atomic operation; no lock guards these.
#pragma once

#include <atomic>
#include <cstdint>
#include <variant>

#include "common/bounded_queue.h"

namespace agent {

// One key transition: a Windows virtual-key code and whether it was a press.
struct KeyPair {
  std::uint32_t vk = 0;
  bool down = false;
  friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

// The session-watch window saw a session lock: the reporter writes one "session-lock" line for
// each count of SESSION_LOCKS_UNREPORTED. The item itself only wakes the reporter, so a lock seen
// while the queue is full is still reported.
struct SessionLockSeen {
  friend bool operator==(const SessionLockSeen&, const SessionLockSeen&) = default;
};

// What the hook thread hands to the key reporter, the one thread that may wait on the output.
using HookReport = std::variant<KeyPair, SessionLockSeen>;
using KeySender = common::QueueSender<HookReport>;
using KeyReceiver = common::QueueReceiver<HookReport>;

inline constexpr std::size_t kKeyQueueCapacity = 256;

// True until the main thread begins to stop; the hooks act only while it holds.
extern std::atomic<bool> ACTIVE;
// Diagnostic mode: input passes through, keys are still reported.
extern std::atomic<bool> DIAG;
// The sending side of the key queue, offered to by the keyboard hook. Set once before any other
// thread of the agent exists, never cleared; the record it points to lives until the process ends.
extern std::atomic<const KeySender*> KEY_TX;

// Session locks seen and not yet written; counted up by the hook thread, taken by the reporter.
extern std::atomic<std::uint32_t> SESSION_LOCKS_UNREPORTED;

// For the session-watch window: counts the lock and wakes the reporter. Never waits.
void offer_session_lock() noexcept;

// Moves sender into a record that is never freed and stores its address in KEY_TX.
void install_key_sender(KeySender sender);

}  // namespace agent
