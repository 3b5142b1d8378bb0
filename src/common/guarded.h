// A value behind a mutex whose lock gets a broken mark when a fatal error leaves while it is held.
// Taking a lock with the broken mark is itself fatal, so no thread ever sees half-changed state.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "common/fatal.h"

namespace common {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(Guarded& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {
      if (owner_.broken_) fatal(owner_.name_ + " lock poisoned");
    }
    ~Lock() {
      if (std::uncaught_exceptions() > exceptions_) owner_.broken_ = true;
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    Guarded& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  explicit Guarded(std::string name, T value = T{})
      : name_(std::move(name)), value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Lock lock() { return Lock(*this); }
  bool broken() {
    std::lock_guard<std::mutex> hold(mutex_);
    return broken_;
  }

 private:
  std::string name_;
  std::mutex mutex_;
  bool broken_ = false;
  T value_;
};

}  // namespace common
