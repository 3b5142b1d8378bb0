// Holders for the bridge's process-wide state. Detached reader, stopper and forwarder threads may
// still use this state while the process exits, so none of it is ever destroyed.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <utility>

namespace bridge {

// A value that lives until the process ends: built in place, never destroyed.
template <class T>
class Immortal {
 public:
  template <class... Args>
  explicit Immortal(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;

  T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &**this; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

// A cell that is filled at most once and then keeps its value; readers need no lock and see either
// empty or the final value.
template <class T>
class OnceCell {
 public:
  // Answers whether value went in; a filled cell keeps what it has and value is released.
  bool fill(std::shared_ptr<const T> value) {
    std::shared_ptr<const T> empty;
    return cell_.compare_exchange_strong(empty, std::move(value));
  }
  std::shared_ptr<const T> get() const { return cell_.load(); }
  bool filled() const { return get() != nullptr; }

 private:
  std::atomic<std::shared_ptr<const T>> cell_;
};

}  // namespace bridge
