// A fixed-capacity queue for many producers and one consumer. Offering never waits and never
// allocates (all slots exist from creation); taking waits without a time limit and learns when
// every sending side is gone.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace common {

namespace detail {
template <class T>
class QueueCore;  // defined in bounded_queue_impl.h
}

template <class T>
class QueueSender {
 public:
  explicit QueueSender(std::shared_ptr<detail::QueueCore<T>> core);
  QueueSender(const QueueSender& other);
  QueueSender(QueueSender&& other) noexcept;
  QueueSender& operator=(const QueueSender&) = delete;
  QueueSender& operator=(QueueSender&&) = delete;
  ~QueueSender();

  // Answers whether the item was taken; refused at once when the queue is full.
  bool try_send(const T& item) const noexcept;

 private:
  std::shared_ptr<detail::QueueCore<T>> core_;
};

template <class T>
class QueueReceiver {
 public:
  explicit QueueReceiver(std::shared_ptr<detail::QueueCore<T>> core);
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver(const QueueReceiver&) = delete;

  // Waits for the next item; nullopt once every sender is gone and nothing is left.
  std::optional<T> receive();

 private:
  std::shared_ptr<detail::QueueCore<T>> core_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_bounded_queue(std::size_t capacity);

}  // namespace common

#include "common/bounded_queue_impl.h"
