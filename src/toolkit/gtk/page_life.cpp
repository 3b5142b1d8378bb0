// The end of a window's page while the program runs: its web process ended, or a new document of
// the main frame replaced one that had shown. Whatever that page had made of the window for a
// while (full screen, above the others, without its menu bar) goes with it: the window gets back
// the frame it was created with, a page whose process ended is loaded afresh, and the program's
// page-ended handlers are told.
#include <exception>

#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

void give_back_frame(Window::Impl& impl) {
  Window window(shared_window(*impl.app, impl));
  const WindowConfig& config = impl.config;
  // Leaving simple full screen first puts back the place, size and decorations saved for it.
  window.set_simple_fullscreen(false);
  window.set_fullscreen(config.fullscreen);
  window.set_always_on_top(config.always_on_top);
  window.set_resizable(config.resizable);
  window.set_menu_visible(true);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  // A view that goes with its closing window has no page to end.
  if (!window.window) return;
  try {
    window.listeners.clear();
    window.documents.ended();
    end_page(window, true);
  } catch (const std::exception& error) {
    die(error.what());
  }
}

}  // namespace

void end_page(Window::Impl& window, bool load_again) {
  give_back_frame(window);
  if (load_again && window.view) {
    webkit_web_view_load_uri(window.view, start_address(*window.app, window.config.url).c_str());
  }
  const App::State& state = *window.app;
  for (const auto& handler : state.page_ended_handlers) handler(*state.handle, window.label);
}

void watch_web_process(Window::Impl& window) {
  g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &window);
}

}  // namespace toolkit::gtk
