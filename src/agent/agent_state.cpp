#include "agent/agent_state.h"

#include <memory>

namespace agent {

std::atomic<bool> ACTIVE{true};
std::atomic<bool> DIAG{false};
std::atomic<const KeySender*> KEY_TX{nullptr};

void install_key_sender(KeySender sender) {
  // Released on purpose: the hook may offer to the queue until the very end of the process, so
  // the record must outlive every static destructor.
  auto record = std::make_unique<const KeySender>(std::move(sender));
  KEY_TX.store(record.release());
}

}  // namespace agent
