#include "agent/lifecycle.h"

#include <memory>
#include <optional>

#include "agent/agent_state.h"
#include "agent/click_filter.h"
#include "agent/command_loop.h"
#include "agent/hook_thread.h"
#include "agent/journal_hold.h"
#include "agent/os.h"
#include "agent/report_lines.h"
#include "agent/settings_recovery.h"
#include "agent/system_guard.h"
#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace agent {

namespace {

void start_key_reporter() {
  auto [sender, receiver] = common::make_bounded_queue<HookReport>(kKeyQueueCapacity);
  install_key_sender(std::move(sender));
  // std::function needs a copyable callable; the receiver itself moves only.
  auto shared = std::make_shared<KeyReceiver>(std::move(receiver));
  common::spawn_detached([shared] { key_reporter_thread(std::move(*shared)); });
}

void change_system_state() {
  // What a killed agent left changed goes back first, once the journal is this agent's alone, so
  // that it is never saved as the original.
  recover_settings_journal();
  change_settings(ChangeStage::before_hooks);
}

// The hook thread as the main thread sees it. It is ready once it has sent its id; one that ends
// without sending it (a hook that cannot be installed, a fatal error of its own) is a fatal error
// here, so "ready" is never written while input passes. Stopping it clears ACTIVE first, so the
// hooks pass everything on while the thread tears down, and a held press can no longer be
// replayed; a replayed press already sent is let come back through the hook before the thread
// ends. A fatal error on the main thread stops it the same way before anything is restored,
// instead of waiting for it forever.
class HookThread {
 public:
  HookThread() {
    auto [sender, receiver] = common::make_bounded_queue<std::uint32_t>(1);
    // The thread moves the sender into hook_thread_main, so it is dropped however the thread
    // ends, and an early end shows here as no id. set_up_ is read only after the join.
    thread_.emplace(common::spawn_joinable(
        [this, sender]() mutable { set_up_ = hook_thread_main(std::move(sender)); }));
    { auto dropped = std::move(sender); }
    const std::optional<std::uint32_t> id = receiver.receive();
    if (!id) fail_without_id();
    id_ = *id;
    ids_.emplace(std::move(receiver));
  }
  HookThread(const HookThread&) = delete;
  HookThread& operator=(const HookThread&) = delete;
  ~HookThread() { stop(); }

  void stop() noexcept {
    if (!thread_) return;
    ACTIVE.store(false);
    close_click_replays();
    wait_for_replays_in_flight(kHoldDelay);
    try {
      os::post_quit(id_);
      thread_->join();  // a fatal end of the thread itself is of no further concern here
    } catch (...) {
      // Only reached while a fatal error is already on its way out of the main thread.
    }
    thread_.reset();
  }

 private:
  [[noreturn]] void fail_without_id() {
    thread_->join();
    thread_.reset();
    switch (set_up_) {
      case HookSetUp::keyboard_hook_failed:
        common::fatal("sparvel-hook: the keyboard hook cannot be installed");
      case HookSetUp::mouse_hook_failed:
        common::fatal("sparvel-hook: the mouse hook cannot be installed");
      case HookSetUp::done:
        break;
    }
    common::fatal("sparvel-hook: the hook thread ended before it was ready");
  }

  std::optional<common::JoinableThread> thread_;
  // What the thread's set-up answered; done also stands for a thread that ended another way.
  HookSetUp set_up_ = HookSetUp::done;
  std::uint32_t id_ = 0;
  std::optional<common::QueueReceiver<std::uint32_t>> ids_;  // held until the very end
};

// A diagnostic agent changes nothing and touches no journal, so it neither takes the journal's
// hold nor waits for it.
int run_agent_steps(bool diag, common::ByteSource input, std::optional<JournalHold>& hold) {
  DIAG.store(diag);
  start_key_reporter();
  if (!diag) {
    hold.emplace();
    change_system_state();
  }
  HookThread hook_thread;
  if (!diag) change_settings(ChangeStage::after_hooks);
  emit_line(ready_report());
  run_command_loop(std::move(input));

  hook_thread.stop();
  if (!diag) restore_changed_settings();
  hold.reset();
  emit_line(bye_report());
  return 0;
}

}  // namespace

int run_agent(bool diag, common::ByteSource input) {
  // Outside the try, so that after a fatal error the hold is given up only once the restore is
  // done.
  std::optional<JournalHold> hold;
  try {
    return run_agent_steps(diag, std::move(input), hold);
  } catch (...) {
    restore_changed_settings();
    throw;
  }
}

int run_put_back() {
  {
    JournalHold hold;
    // A journal left means a lock that never ended: its cursor clip, a shared setting that no
    // journal keeps, may still hold the cursor. With the hold no other lock runs, so freeing it
    // takes nothing from one.
    const bool left =
        os::read_settings_journal(kJournalLimit).state != os::JournalFile::State::absent;
    recover_settings_journal();
    if (left) os::clip_cursor_none();
  }
  emit_line(bye_report());
  return 0;
}

}  // namespace agent
