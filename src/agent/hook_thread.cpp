#include "agent/hook_thread.h"

#include <string>

#include "agent/os.h"
#include "agent/session_watch.h"

namespace agent {

void register_media_hotkeys() {
  for (const HotKey& key : kMediaHotKeys) os::register_hotkey(key.id, os::MOD_NOREPEAT, key.vk);
}

void unregister_media_hotkeys() {
  for (int id = 1000; id <= 1015; ++id) os::unregister_hotkey(id);
}

namespace {

void run_message_loop() {
  os::Message message;
  while (os::get_message(message) > 0) {
    // A grabbed key arrives as WM_HOTKEY; taking it off the queue is all it needs.
    if (message.message == os::WM_HOTKEY) continue;
    os::translate_and_dispatch(message);
  }
}

}  // namespace

HookSetUp hook_thread_main(common::QueueSender<std::uint32_t> thread_ids) {
  const std::uint32_t thread_id = os::current_thread_id();
  os::raise_thread_priority();
  // Without both hooks the agent would say "ready" while input passes; the keyboard hook, when
  // only the mouse hook failed, goes with the thread.
  if (!os::install_keyboard_hook()) return HookSetUp::keyboard_hook_failed;
  if (!os::install_mouse_hook()) return HookSetUp::mouse_hook_failed;
  register_media_hotkeys();
  const std::u16string class_name(kSessionWindowClass);
  os::register_session_window_class(class_name);
  os::WindowHandle window = os::create_session_window(class_name);
  if (window == nullptr) window = os::create_message_window(class_name);
  if (window != nullptr) os::register_session_notification(window);
  thread_ids.try_send(thread_id);
  run_message_loop();
  if (window != nullptr) {
    os::unregister_session_notification(window);
    os::destroy_window(window);
  }
  unregister_media_hotkeys();
  return HookSetUp::done;
}

}  // namespace agent
