// The bridge's way to the page: the stored application handle, the 64-pair key queue and its
// forwarder thread, which turns each pair into the page event "hook-key".
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "bridge/process_wide.h"
#include "common/bounded_queue.h"
#include "toolkit/app_handle.h"

namespace bridge {

// One key transition the agent reported: a Windows virtual-key code and true for a press.
struct KeyPair {
  std::uint32_t vk = 0;
  bool down = false;
  friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

// The payload of "hook-key", written with its members in this order.
struct HookKeyPayload {
  std::uint32_t vk = 0;
  bool down = false;
};

inline constexpr std::size_t kKeyQueueCapacity = 64;
inline constexpr const char* kHookKeyEvent = "hook-key";
inline constexpr const char* kAutoUnlockEvent = "auto-unlock";

inline Immortal<OnceCell<toolkit::AppHandle>> APP_HANDLE;
inline Immortal<OnceCell<common::QueueSender<KeyPair>>> HOOK_KEY_TX;

// {"vk":65,"down":true}: vk first, then down, compact.
nlohmann::ordered_json to_json(const HookKeyPayload& payload);

// Fills APP_HANDLE and HOOK_KEY_TX and starts the forwarder, once; a later call only releases
// the handle it is given.
void start_hook_key_forwarding(toolkit::AppHandle app);

// Forwarder thread body: sends every pair taken from the queue as "hook-key", in queue order,
// ignoring every failure; ends when the queue has no sender and nothing waits in it.
void forward_hook_keys(common::QueueReceiver<KeyPair> keys, toolkit::AppHandle app);

// Sends "auto-unlock" with the payload null when APP_HANDLE is filled; nothing otherwise.
void emit_auto_unlock();

// Offers the pair to the key queue without waiting; dropped when the queue is full or
// HOOK_KEY_TX is not filled yet.
void offer_key(const KeyPair& key) noexcept;

}  // namespace bridge
