#include "simdesk/thread_queue.h"

#include <utility>

namespace simdesk {

void ThreadQueue::push(QueueItem item) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    items_.push_back(std::move(item));
  }
  ready_.notify_one();
}

QueueItem ThreadQueue::pop() {
  std::unique_lock<std::mutex> hold(mutex_);
  ready_.wait(hold, [this] { return !items_.empty(); });
  QueueItem item = std::move(items_.front());
  items_.pop_front();
  return item;
}

std::deque<QueueItem> ThreadQueue::take_all() {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::exchange(items_, {});
}

}  // namespace simdesk
