#include "bridge/command_order.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "bridge/process_wide.h"
#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace bridge {
namespace {

class CommandOrder {
 public:
  void push(std::function<void()> job) {
    std::lock_guard<std::mutex> hold(mutex_);
    jobs_.push_back(std::move(job));
    if (!started_) {
      try {
        common::spawn_detached([this] { run(); });
      } catch (...) {
        jobs_.pop_back();
        throw;
      }
      started_ = true;
    }
    queued_.notify_one();
  }

 private:
  [[noreturn]] void run() {
    for (;;) {
      std::function<void()> job = next();
      common::run_thread_body(job);
    }
  }

  std::function<void()> next() {
    std::unique_lock<std::mutex> hold(mutex_);
    queued_.wait(hold, [this] { return !jobs_.empty(); });
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
};

Immortal<CommandOrder> COMMAND_ORDER;

}  // namespace

void run_in_order(std::function<void()> job) {
  COMMAND_ORDER->push(std::move(job));
}

}  // namespace bridge
