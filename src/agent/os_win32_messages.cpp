// Hooks, hot keys, the session-watch window and the message loop: the agent's thread-bound
// registrations with the window system. The procedures Windows calls are thin trampolines around
// the portable decisions of input_hooks.h and session_watch.h.
// os.h first: it names constants that <windows.h> defines as macros.
#include "agent/input_hooks.h"
#include "agent/os.h"
#include "agent/session_watch.h"

#include <windows.h>

#include <wtsapi32.h>

namespace os {
namespace {

LRESULT pass_on(int code, WPARAM wparam, LPARAM lparam) noexcept {
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// lParam is only valid to read for a non-negative code, and a negative code is passed on by the
// decision anyway.
LRESULT CALLBACK keyboard_trampoline(int code, WPARAM wparam, LPARAM lparam) noexcept {
  std::uint32_t vk = 0;
  if (code >= 0) vk = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam)->vkCode;
  if (agent::keyboard_hook_proc(code, wparam, vk) == agent::HookVerdict::swallow) return 1;
  return pass_on(code, wparam, lparam);
}

LRESULT CALLBACK mouse_trampoline(int code, WPARAM wparam, LPARAM lparam) noexcept {
  bool injected = false;
  std::uint64_t extra_info = 0;
  if (code >= 0) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
    injected = (event->flags & LLMHF_INJECTED) != 0;
    extra_info = event->dwExtraInfo;
  }
  if (agent::mouse_hook_proc(code, wparam, injected, extra_info) == agent::HookVerdict::swallow)
    return 1;
  return pass_on(code, wparam, lparam);
}

LRESULT CALLBACK session_window_trampoline(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) noexcept {
  if (const auto handled = agent::session_window_proc(message, wparam)) return *handled;
  return DefWindowProcW(window, message, wparam, lparam);
}

LPCWSTR wide(const std::u16string& text) {
  return reinterpret_cast<LPCWSTR>(text.c_str());
}

HWND hwnd(WindowHandle window) {
  return static_cast<HWND>(window);
}

}  // namespace

std::uint32_t current_thread_id() {
  return GetCurrentThreadId();
}

void raise_thread_priority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

// Low-level hooks run in the installing process, so no module handle is needed. The handle is not
// kept: the hooks go with the thread.
bool install_keyboard_hook() {
  return SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_trampoline, nullptr, 0) != nullptr;
}

bool install_mouse_hook() {
  return SetWindowsHookExW(WH_MOUSE_LL, mouse_trampoline, nullptr, 0) != nullptr;
}

// A hot key belongs to the calling thread's message queue, so the queue must exist first. Windows
// creates it on the thread's first window-system call; Wine creates it later (on the first message
// call), and a hot key registered before that can never be unregistered there and outlives the
// process. PeekMessageW with PM_NOREMOVE creates the queue and takes nothing from it.
void register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk) {
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  RegisterHotKey(nullptr, id, modifiers, vk);
}

void unregister_hotkey(int id) {
  UnregisterHotKey(nullptr, id);
}

void register_session_window_class(const std::u16string& class_name) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = session_window_trampoline;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = wide(class_name);
  RegisterClassExW(&window_class);
}

WindowHandle create_session_window(const std::u16string& class_name) {
  // No WS_VISIBLE and never shown; a tool window stays out of the task switcher all the same.
  return CreateWindowExW(WS_EX_TOOLWINDOW, wide(class_name), nullptr, WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

WindowHandle create_message_window(const std::u16string& class_name) {
  return CreateWindowExW(0, wide(class_name), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void register_session_notification(WindowHandle window) {
  WTSRegisterSessionNotification(hwnd(window), NOTIFY_FOR_THIS_SESSION);
}

void unregister_session_notification(WindowHandle window) {
  WTSUnRegisterSessionNotification(hwnd(window));
}

void destroy_window(WindowHandle window) {
  DestroyWindow(hwnd(window));
}

std::int64_t default_window_proc(WindowHandle window, std::uint32_t message, std::uint64_t wparam,
                                 std::int64_t lparam) {
  return DefWindowProcW(hwnd(window), message, wparam, lparam);
}

int get_message(Message& out) {
  MSG msg{};
  const BOOL result = GetMessageW(&msg, nullptr, 0, 0);
  out.message = msg.message;
  out.wparam = msg.wParam;
  out.lparam = msg.lParam;
  out.window = msg.hwnd;
  return result;
}

void translate_and_dispatch(const Message& message) {
  MSG msg{};
  msg.hwnd = hwnd(message.window);
  msg.message = message.message;
  msg.wParam = message.wparam;
  msg.lParam = message.lparam;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void post_quit(std::uint32_t thread_id) {
  PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
}

}  // namespace os
