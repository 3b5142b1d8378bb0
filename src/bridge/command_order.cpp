#include "bridge/command_order.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "bridge/process_wide.h"
#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace bridge {
namespace {

using Clock = std::chrono::steady_clock;

class CommandOrder {
 public:
  void push(std::function<void()> job) {
    std::lock_guard<std::mutex> hold(mutex_);
    jobs_.push_back(std::move(job));
    try {
      start_once();
    } catch (...) {
      jobs_.pop_back();
      throw;
    }
    queued_.notify_one();
  }

  void push_at(Clock::time_point due, std::function<void()> job) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto timer = timers_.emplace(due, std::move(job));
    try {
      start_once();
    } catch (...) {
      timers_.erase(timer);
      throw;
    }
    queued_.notify_one();
  }

  bool on_worker() {
    std::lock_guard<std::mutex> hold(mutex_);
    return started_ && worker_ == std::this_thread::get_id();
  }

 private:
  void start_once() {
    if (started_) return;
    common::spawn_detached([this] { run(); });
    started_ = true;
  }

  [[noreturn]] void run() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      worker_ = std::this_thread::get_id();
    }
    for (;;) {
      std::function<void()> job = next();
      common::run_thread_body(job);
    }
  }

  // A timer that is due joins the queue's end, so it runs after what was asked before it fell due.
  std::function<void()> next() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      while (!timers_.empty() && timers_.begin()->first <= Clock::now()) {
        jobs_.push_back(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
      }
      if (!jobs_.empty()) break;
      if (timers_.empty()) {
        queued_.wait(hold);
      } else {
        queued_.wait_until(hold, timers_.begin()->first);
      }
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  bool started_ = false;
  std::thread::id worker_;
};

Immortal<CommandOrder> COMMAND_ORDER;

// One job's completion, shared by the job and whoever waits for it.
struct Completion {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::exception_ptr failure;

  void finish(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      done = true;
      failure = std::move(error);
    }
    done_changed.notify_all();
  }
};

std::function<void()> completing(std::function<void()> job, std::shared_ptr<Completion> told) {
  return [job = std::move(job), told] {
    try {
      job();
    } catch (...) {
      told->finish(std::current_exception());
      return;
    }
    told->finish(nullptr);
  };
}

}  // namespace

void run_in_order(std::function<void()> job) {
  COMMAND_ORDER->push(std::move(job));
}

void run_in_order_after(std::chrono::milliseconds delay, std::function<void()> job) {
  COMMAND_ORDER->push_at(Clock::now() + delay, std::move(job));
}

bool on_command_worker() {
  return COMMAND_ORDER->on_worker();
}

void run_in_order_and_wait(const std::function<void()>& job) {
  if (on_command_worker()) return job();
  auto told = std::make_shared<Completion>();
  run_in_order(completing(job, told));
  std::unique_lock<std::mutex> hold(told->mutex);
  told->done_changed.wait(hold, [&] { return told->done; });
  if (told->failure) std::rethrow_exception(told->failure);
}

bool run_in_order_and_wait_for(std::function<void()> job, std::chrono::milliseconds limit) {
  auto told = std::make_shared<Completion>();
  run_in_order(completing(std::move(job), told));
  std::unique_lock<std::mutex> hold(told->mutex);
  if (!told->done_changed.wait_for(hold, limit, [&] { return told->done; })) return false;
  if (told->failure) std::rethrow_exception(told->failure);
  return true;
}

}  // namespace bridge
