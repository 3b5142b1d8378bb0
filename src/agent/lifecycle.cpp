#include "agent/lifecycle.h"

#include <memory>
#include <optional>

#include "agent/agent_state.h"
#include "agent/command_loop.h"
#include "agent/hook_thread.h"
#include "agent/os.h"
#include "agent/report_lines.h"
#include "agent/system_guard.h"
#include "common/thread_spawn.h"

namespace agent {

namespace {

void start_key_reporter() {
  auto [sender, receiver] = common::make_bounded_queue<KeyPair>(kKeyQueueCapacity);
  install_key_sender(std::move(sender));
  // std::function needs a copyable callable; the receiver itself moves only.
  auto shared = std::make_shared<KeyReceiver>(std::move(receiver));
  common::spawn_detached([shared] { key_reporter_thread(std::move(*shared)); });
}

void change_system_state() {
  keep_system_awake();
  disable_power_actions();
  os::com_initialize();
  mute_system_sounds();
  disable_system_beep();
}

void restore_system_state() {
  release_cursor();
  restore_system_sounds();
  restore_system_beep();
  os::com_uninitialize();
  allow_system_sleep();
  restore_power_actions();
}

int run_agent_steps(bool diag, common::ByteSource input) {
  DIAG.store(diag);
  start_key_reporter();
  if (!diag) change_system_state();

  auto [id_sender, id_receiver] = common::make_bounded_queue<std::uint32_t>(1);
  // The thread takes the sender into hook_thread_main, so it is dropped however the thread ends.
  common::JoinableThread hook_thread =
      common::spawn_joinable([id_sender]() mutable { hook_thread_main(std::move(id_sender)); });
  // The thread's own copy is the only sender left, so an early end shows as no id.
  { auto dropped = std::move(id_sender); }
  const std::uint32_t hook_thread_id = id_receiver.receive().value_or(0);

  if (!diag) confine_cursor();
  emit_line(ready_report());
  run_command_loop(std::move(input));

  ACTIVE.store(false);
  if (hook_thread_id != 0) os::post_quit(hook_thread_id);
  hook_thread.join();
  if (!diag) restore_system_state();
  emit_line(bye_report());
  return 0;
}

}  // namespace

int run_agent(bool diag, common::ByteSource input) {
  try {
    return run_agent_steps(diag, std::move(input));
  } catch (...) {
    restore_changed_settings();
    throw;
  }
}

}  // namespace agent
