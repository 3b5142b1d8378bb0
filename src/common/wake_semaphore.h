// A counting semaphore for a consumer that sleeps until producers signal it. The count lives in an
// atomic, so the system's semaphore is touched only when the consumer really sleeps or must be
// woken. release() never blocks and never allocates; acquire() waits without a time limit.
#pragma once

#include <atomic>
#include <memory>

namespace common {

class WakeSemaphore {
 public:
  WakeSemaphore();  // a semaphore the system cannot create is fatal
  ~WakeSemaphore();
  WakeSemaphore(const WakeSemaphore&) = delete;
  WakeSemaphore& operator=(const WakeSemaphore&) = delete;

  void release() noexcept {
    // A count below zero means someone is asleep (or about to be) in the system's semaphore.
    if (count_.fetch_add(1, std::memory_order_release) < 0) signal_system();
  }

  void acquire() noexcept {
    if (count_.fetch_sub(1, std::memory_order_acquire) <= 0) wait_system();
  }

 private:
  void signal_system() noexcept;
  void wait_system() noexcept;

  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::atomic<long> count_{0};
};

}  // namespace common
