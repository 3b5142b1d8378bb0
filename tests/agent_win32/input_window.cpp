// A plain window that stands for "the application under the cursor": it covers the primary
// screen and prints every key and mouse-button message it receives, one line each ("key down 65",
// "button left up", "wheel"), after a first line "window ready". A line "click" on its standard
// input makes it inject a left press and its release with SendInput, as another program that
// injects input would (dwExtraInfo 0x1234), and print "click sent". It ends when its standard
// input ends.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void print_line(const char* text, unsigned long value = 0, bool with_value = false) {
  if (with_value) {
    std::printf("%s %lu\n", text, value);
  } else {
    std::printf("%s\n", text);
  }
  std::fflush(stdout);
}

// The line for a mouse-button or wheel message, or null for every other message.
const char* mouse_line(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return "button left down";
    case WM_LBUTTONUP:
      return "button left up";
    case WM_LBUTTONDBLCLK:
      return "button left double";
    case WM_RBUTTONDOWN:
      return "button right down";
    case WM_RBUTTONUP:
      return "button right up";
    case WM_MBUTTONDOWN:
      return "button middle down";
    case WM_MBUTTONUP:
      return "button middle up";
    case WM_MOUSEWHEEL:
      return "wheel";
    default:
      return nullptr;
  }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      print_line("key down", static_cast<unsigned long>(wparam), true);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      print_line("key up", static_cast<unsigned long>(wparam), true);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  if (const char* line = mouse_line(message)) {
    print_line(line);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void inject_click() {
  INPUT inputs[2]{};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dwExtraInfo = 0x1234;
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
  print_line("click sent");
}

HWND create_window() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = L"SparvelTestInputWindow";
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, window_class.lpszClassName, L"sparvel-input-window",
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, window_class.hInstance,
                         nullptr);
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n" alone, as the test reads them
  const HWND window = create_window();
  if (!window) return 1;
  SetForegroundWindow(window);
  SetFocus(window);
  const DWORD main_thread = GetCurrentThreadId();
  std::thread stdin_watch([main_thread] {
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      if (std::strncmp(line, "click", 5) == 0) inject_click();
    }
    PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
  });
  print_line("window ready");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  stdin_watch.join();
  DestroyWindow(window);
  return 0;
}
