#include "agent/agent_state.h"

#include <memory>

namespace agent {

std::atomic<bool> ACTIVE{true};
std::atomic<bool> DIAG{false};
std::atomic<const KeySender*> KEY_TX{nullptr};
std::atomic<std::uint32_t> SESSION_LOCKS_UNREPORTED{0};

void offer_session_lock() noexcept {
  // Counted before the wake-up is offered, so the reporter that takes any later item sees it.
  SESSION_LOCKS_UNREPORTED.fetch_add(1);
  if (const KeySender* sender = KEY_TX.load()) sender->try_send(SessionLockSeen{});
}

void install_key_sender(KeySender sender) {
  // Released on purpose: the hook may offer to the queue until the very end of the process, so
  // the record must outlive every static destructor. A record replaced by a later run in the same
  // process (tests run the agent several times) is freed: that run's hook thread has ended.
  auto record = std::make_unique<const KeySender>(std::move(sender));
  std::unique_ptr<const KeySender> replaced(KEY_TX.exchange(record.release()));
}

}  // namespace agent
