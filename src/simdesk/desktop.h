// The window-system side of the stand-in desktop inside the program that uses it: thread message
// queues, the low-level hooks, hot keys, window classes, message-only windows and session
// notifications. Input arrives from the tool through the listener (or from SendInput) and runs
// through the installed hooks on the installing thread, inside its get_message, one event at a
// time and in order, as Windows calls low-level hooks. What passes is written to the delivered
// log before the sender is answered. Everything a thread registered goes away when it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "simdesk/event.h"
#include "simdesk/hotkeys.h"
#include "simdesk/listener.h"
#include "simdesk/protocol.h"
#include "simdesk/thread_queue.h"

namespace simdesk {

enum class Verdict { pass, swallow };

// Hook procedures as the desktop calls them, always with HC_ACTION.
using KeyboardProc = Verdict (*)(std::uint32_t message, std::uint32_t vk);
using MouseProc = Verdict (*)(std::uint32_t message, bool injected, std::uint64_t extra_info);
using WindowProc = std::int64_t (*)(void* window, std::uint32_t message, std::uint64_t wparam,
                                    std::int64_t lparam);

inline constexpr std::uint32_t kWmQueryEndSession = 0x0011;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmEndSession = 0x0016;
inline constexpr std::uint32_t kWmWtsSessionChange = 0x02B1;
inline constexpr std::uint32_t kWmHotkey = 0x0312;

struct ThreadMessage {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  void* window = nullptr;
};

std::uint32_t current_thread_id();

class Desktop {
 public:
  explicit Desktop(std::filesystem::path dir);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // Gives the calling thread its message queue now, as PeekMessage does on Windows; every call
  // below that needs one creates it too. Until then nothing can be posted to the thread.
  void ensure_queue() { queue_of_current(); }

  // The calling thread becomes the hook's thread; a later install replaces the hook.
  void install_keyboard_hook(KeyboardProc proc);
  void install_mouse_hook(MouseProc proc);

  bool register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk);
  bool unregister_hotkey(int id);

  bool register_class(const std::u16string& name, WindowProc proc);
  // Null when the class is unknown. A message-only window (HWND_MESSAGE) hears session changes
  // it registers for but not the end of the session; a top-level one, never shown, hears both.
  void* create_window(const std::u16string& class_name, bool top_level = false);
  bool destroy_window(void* window);
  bool register_session_notification(void* window);
  bool unregister_session_notification(void* window);

  // GetMessageW(null, 0, 0): runs the hooks for waiting input; 0 for WM_QUIT, else 1.
  int get_message(ThreadMessage& out);
  // DispatchMessageW: calls the window's procedure for a window message.
  void dispatch(const ThreadMessage& message);
  // PostThreadMessageW: false when the thread has no queue.
  bool post(std::uint32_t thread, const ThreadMessage& message);

  // SendInput: the event goes through the hooks like any other, with nobody waiting for it.
  void inject(InputEvent event);

  // Hands one event to the hooks (or, without one, straight to the application) and answers how
  // it ended, once it has.
  Reply handle_event(const InputEvent& event, const std::atomic<bool>& stopping);
  nlohmann::json status();

  // Everything the thread registered goes; called when a thread that used the desktop ends.
  void thread_ended(std::uint32_t thread);

 private:
  struct Hook {
    std::uint32_t thread = 0;
    KeyboardProc keyboard = nullptr;
    MouseProc mouse = nullptr;
  };
  struct Window {
    std::u16string class_name;
    std::uint32_t thread = 0;
    WindowProc proc = nullptr;
    bool notify = false;
    bool top_level = false;
  };

  std::shared_ptr<ThreadQueue> queue_of_current();
  void run_input(InputItem& item);
  Reply deliver(const InputEvent& event, bool hooked);
  std::string where_delivered(const InputEvent& event) const;
  Reply route_session(const InputEvent& event, const std::atomic<bool>& stopping);
  Reply route_session_end(const std::atomic<bool>& stopping);
  // Sends the message to every top-level window and waits until each has handled it; answers
  // how many did.
  int send_to_top_level(std::uint32_t message, std::uint64_t wparam,
                        const std::atomic<bool>& stopping);
  std::optional<std::uint32_t> hook_thread_for(const InputEvent& event);
  std::unique_ptr<Listener> refresh_listener();
  nlohmann::json handle_request(const nlohmann::json& request, const std::atomic<bool>& stopping);

  std::filesystem::path dir_;
  std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<ThreadQueue>> queues_;
  std::optional<Hook> keyboard_;
  std::optional<Hook> mouse_;
  HotKeyTable hotkeys_;
  KeyboardState keys_;
  std::map<std::u16string, WindowProc> classes_;
  std::map<void*, Window> windows_;
  std::uintptr_t next_window_ = 0x10010;
  std::unique_ptr<Listener> listener_;
};

}  // namespace simdesk
