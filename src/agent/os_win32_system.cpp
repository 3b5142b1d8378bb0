// Process set-up, the system beep, screen metrics and monitors, the cursor, the execution state and
// injected mouse input: one Win32 call each.
#include "agent/os.h"  // first: it names constants that <windows.h> defines as macros

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace os {

// Binary streams: report lines end in "\n" alone. A program without a console must never stop in
// a dialog box while its hooks hold the desktop, so the runtime's abort message goes to standard
// error and the system's error boxes are off.
void init_process() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _set_error_mode(_OUT_TO_STDERR);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

std::optional<bool> get_beep() {
  BOOL on = FALSE;
  if (!SystemParametersInfoW(SPI_GETBEEP, 0, &on, 0)) return std::nullopt;
  return on != FALSE;
}

bool set_beep(bool on) {
  return SystemParametersInfoW(SPI_SETBEEP, on ? TRUE : FALSE, nullptr, 0) != FALSE;
}

std::optional<Rect> foreground_monitor() {
  const HWND window = GetForegroundWindow();
  if (window == nullptr) return std::nullopt;
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  const RECT& r = info.rcMonitor;
  return Rect{r.left, r.top, r.right, r.bottom};
}

std::int32_t screen_width() {
  return GetSystemMetrics(SM_CXSCREEN);
}

std::int32_t screen_height() {
  return GetSystemMetrics(SM_CYSCREEN);
}

void clip_cursor(const Rect& rect) {
  const RECT win32_rect{rect.left, rect.top, rect.right, rect.bottom};
  ClipCursor(&win32_rect);
}

void clip_cursor_none() {
  ClipCursor(nullptr);
}

void show_cursor(bool show) {
  ShowCursor(show ? TRUE : FALSE);
}

void set_thread_execution_state(std::uint32_t flags) {
  SetThreadExecutionState(flags);
}

bool send_mouse_button_down(std::uint8_t button, std::uint64_t extra_info) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = button == 1 ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  input.mi.dwExtraInfo = static_cast<ULONG_PTR>(extra_info);
  return SendInput(1, &input, sizeof input) == 1;
}

}  // namespace os
