#include <windows.h>

#include <climits>

#include "common/fatal.h"
#include "common/wake_semaphore.h"

namespace common {

struct WakeSemaphore::Handle {
  HANDLE semaphore = nullptr;
};

WakeSemaphore::WakeSemaphore() : handle_(std::make_unique<Handle>()) {
  handle_->semaphore = CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
  if (handle_->semaphore == nullptr) {
    fatal("failed to create a semaphore: " + last_system_error());
  }
}

WakeSemaphore::~WakeSemaphore() {
  CloseHandle(handle_->semaphore);
}

void WakeSemaphore::signal_system() noexcept {
  ReleaseSemaphore(handle_->semaphore, 1, nullptr);
}

void WakeSemaphore::wait_system() noexcept {
  WaitForSingleObject(handle_->semaphore, INFINITE);
}

}  // namespace common
