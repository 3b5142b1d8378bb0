// A thread's message queue on the stand-in desktop. It carries posted messages (WM_QUIT,
// WM_HOTKEY, WM_WTSSESSION_CHANGE) and input waiting for this thread's low-level hooks, in the
// order they arrived. Whoever waits for an item's handling holds the other end of its promise.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <variant>

#include "simdesk/event.h"
#include "simdesk/protocol.h"

namespace simdesk {

struct PostedMessage {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  void* window = nullptr;
  std::shared_ptr<std::promise<void>> handled;  // set once dispatched or passed over; may be null
};

struct InputItem {
  InputEvent event;
  std::shared_ptr<std::promise<Reply>> handled;  // null for injected input nobody waits for
};

using QueueItem = std::variant<PostedMessage, InputItem>;

inline void mark_handled(const std::shared_ptr<std::promise<void>>& handled) {
  if (handled) handled->set_value();
}

class ThreadQueue {
 public:
  void push(QueueItem item);
  QueueItem pop();  // waits without a time limit
  std::deque<QueueItem> take_all();

  // The message get_message returned last, until it is dispatched or the next one is taken.
  std::shared_ptr<std::promise<void>> current;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<QueueItem> items_;
};

}  // namespace simdesk
