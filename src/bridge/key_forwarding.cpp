#include "bridge/key_forwarding.h"

#include <memory>
#include <utility>

#include "common/thread_spawn.h"

namespace bridge {

nlohmann::ordered_json to_json(const HookKeyPayload& payload) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["vk"] = payload.vk;
  object["down"] = payload.down;
  return object;
}

void start_hook_key_forwarding(toolkit::AppHandle app) {
  if (HOOK_KEY_TX->filled()) return;
  APP_HANDLE->fill(std::make_shared<const toolkit::AppHandle>(app));

  auto [sender, receiver] = common::make_bounded_queue<KeyPair>(kKeyQueueCapacity);
  HOOK_KEY_TX->fill(std::make_shared<const common::QueueSender<KeyPair>>(std::move(sender)));

  // std::function needs a copyable body; the shared pointer carries the one receiving side.
  auto keys = std::make_shared<common::QueueReceiver<KeyPair>>(std::move(receiver));
  common::spawn_detached([keys, app = std::move(app)]() mutable {
    forward_hook_keys(std::move(*keys), std::move(app));
  });
}

void forward_hook_keys(common::QueueReceiver<KeyPair> keys, toolkit::AppHandle app) {
  while (std::optional<KeyPair> key = keys.receive()) {
    app.emit(kHookKeyEvent, to_json(HookKeyPayload{key->vk, key->down}));
  }
}

void emit_auto_unlock() {
  std::shared_ptr<const toolkit::AppHandle> app = APP_HANDLE->get();
  if (app) app->emit(kAutoUnlockEvent, nullptr);
}

void offer_key(const KeyPair& key) noexcept {
  std::shared_ptr<const common::QueueSender<KeyPair>> sender = HOOK_KEY_TX->get();
  if (sender) sender->try_send(key);
}

}  // namespace bridge
