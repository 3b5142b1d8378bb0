#include <semaphore.h>

#include <cerrno>

#include "common/fatal.h"
#include "common/wake_semaphore.h"

namespace common {

struct WakeSemaphore::Handle {
  sem_t semaphore{};
};

WakeSemaphore::WakeSemaphore() : handle_(std::make_unique<Handle>()) {
  if (sem_init(&handle_->semaphore, 0, 0) != 0) {
    fatal("failed to create a semaphore: " + last_system_error());
  }
}

WakeSemaphore::~WakeSemaphore() {
  sem_destroy(&handle_->semaphore);
}

void WakeSemaphore::signal_system() noexcept {
  sem_post(&handle_->semaphore);
}

void WakeSemaphore::wait_system() noexcept {
  while (sem_wait(&handle_->semaphore) != 0 && errno == EINTR) {
  }
}

}  // namespace common
