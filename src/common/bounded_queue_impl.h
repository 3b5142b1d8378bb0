// The queue's ring: Vyukov's bounded MPMC design. Each slot carries a sequence number that says
// whether it is free for the producer at a position or holds the item for the consumer there.
// Producers claim positions with a compare-and-swap and never wait. The one consumer sleeps on a
// semaphore that holds one count per stored item plus one once the last sender is gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "common/wake_semaphore.h"

namespace common {

namespace detail {

template <class T>
class QueueCore {
 public:
  explicit QueueCore(std::size_t capacity)
      : capacity_(capacity), slots_(std::make_unique<Slot[]>(capacity)) {
    for (std::size_t i = 0; i < capacity_; ++i)
      slots_[i].sequence.store(i, std::memory_order_relaxed);
  }

  bool try_push(const T& item) noexcept {
    std::size_t position = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[position % capacity_];
      const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
      const auto lag = static_cast<std::ptrdiff_t>(sequence - position);
      if (lag == 0) {
        if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          slot.item.emplace(item);
          slot.sequence.store(position + 1, std::memory_order_release);
          items_.release();
          return true;
        }
      } else if (lag < 0) {
        return false;  // the slot still holds the item from one lap ago: full
      } else {
        position = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Only the one consumer calls this, so the head needs no compare-and-swap.
  std::optional<T> try_pop() {
    Slot& slot = slots_[head_ % capacity_];
    const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
    if (sequence != head_ + 1) return std::nullopt;
    std::optional<T> item = std::move(slot.item);
    slot.item.reset();
    slot.sequence.store(head_ + capacity_, std::memory_order_release);
    ++head_;
    return item;
  }

  std::optional<T> pop_wait() {
    items_.acquire();
    for (;;) {
      if (std::optional<T> item = try_pop()) return item;
      if (senders_.load(std::memory_order_acquire) == 0) {
        if (std::optional<T> item = try_pop()) return item;
        items_.release();  // the count of the departure stays, for every later call
        return std::nullopt;
      }
      // A producer has claimed the head slot and is still writing it.
      std::this_thread::yield();
    }
  }

  void add_sender() noexcept { senders_.fetch_add(1, std::memory_order_relaxed); }

  void remove_sender() noexcept {
    if (senders_.fetch_sub(1, std::memory_order_acq_rel) == 1) items_.release();
  }

 private:
  struct Slot {
    std::atomic<std::size_t> sequence{0};
    std::optional<T> item;
  };

  const std::size_t capacity_;
  const std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::size_t head_ = 0;
  std::atomic<std::size_t> senders_{0};
  WakeSemaphore items_;
};

}  // namespace detail

template <class T>
QueueSender<T>::QueueSender(std::shared_ptr<detail::QueueCore<T>> core) : core_(std::move(core)) {
  if (core_) core_->add_sender();
}

template <class T>
QueueSender<T>::QueueSender(const QueueSender& other) : core_(other.core_) {
  if (core_) core_->add_sender();
}

template <class T>
QueueSender<T>::QueueSender(QueueSender&& other) noexcept : core_(std::move(other.core_)) {}

template <class T>
QueueSender<T>::~QueueSender() {
  if (core_) core_->remove_sender();
}

template <class T>
bool QueueSender<T>::try_send(const T& item) const noexcept {
  return core_ && core_->try_push(item);
}

template <class T>
QueueReceiver<T>::QueueReceiver(std::shared_ptr<detail::QueueCore<T>> core)
    : core_(std::move(core)) {}

template <class T>
std::optional<T> QueueReceiver<T>::receive() {
  if (!core_) return std::nullopt;
  return core_->pop_wait();
}

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_bounded_queue(std::size_t capacity) {
  if (capacity == 0) throw std::invalid_argument("a bounded queue needs a capacity of at least 1");
  auto core = std::make_shared<detail::QueueCore<T>>(capacity);
  return {QueueSender<T>(core), QueueReceiver<T>(std::move(core))};
}

}  // namespace common
