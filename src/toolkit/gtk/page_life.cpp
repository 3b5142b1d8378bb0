// The end of a window's page while the program runs: its web process ended, or a new document of
// the main frame replaced one that had shown. Whatever that page had made of the window for a
// while (full screen, above the others, without its menu bar) goes with it: the window gets back
// the frame it was created with, and the program's page-ended handlers are told.
// A page whose process ended loads again after a pause that grows with each end in a row; once
// too many have come in a row, a notice of the window's own takes the view's place and no more
// web processes are started. WebKit ends the whole program (readPIDFromPeer) when a web process
// it started ends before it has sent its pid, which a new process does only once its libraries,
// GTK and the display are up: half a second on a loaded machine. No order of calls here avoids
// that; what the window can do is start few processes while something keeps ending them.
#include <cstdio>
#include <exception>
#include <string>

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

void log_line(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string reason_name(WebKitWebProcessTerminationReason reason) {
  auto* names =
      static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_PROCESS_TERMINATION_REASON));
  GEnumValue* found = g_enum_get_value(names, reason);
  std::string name = found ? found->value_nick : std::to_string(reason);
  g_type_class_unref(names);
  return name;
}

std::string seconds(std::chrono::milliseconds pause) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(pause.count()) / 1000);
  return text;
}

gboolean on_pause_over(gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  window.pending_load.forget();
  if (window.view) {
    webkit_web_view_load_uri(window.view, start_address(*window.app, window.config.url).c_str());
  }
  return G_SOURCE_REMOVE;
}

// Plain GTK, not a page: it needs no web process, runs no script and can call nothing.
void show_notice(Window::Impl& window, int ends) {
  if (!window.notice) {
    GCharPtr markup(g_markup_printf_escaped(
        "<big><b>This page cannot be shown.</b></big>\n\nIts web process ended %d times in a "
        "row. Close this window and open %s again.",
        ends, window.app->config.product_name.c_str()));
    window.notice = gtk_label_new(nullptr);
    GtkLabel* label = GTK_LABEL(window.notice);
    gtk_label_set_markup(label, markup.get());
    gtk_label_set_line_wrap(label, TRUE);
    gtk_label_set_max_width_chars(label, 40);
    gtk_label_set_justify(label, GTK_JUSTIFY_CENTER);
    gtk_box_pack_end(window.box, window.notice, TRUE, TRUE, 0);
  }
  gtk_widget_hide(GTK_WIDGET(window.view));
  gtk_widget_show(window.notice);
}

void revive(Window::Impl& window, WebKitWebProcessTerminationReason reason) {
  RevivalStep step = after_process_end(window.revival, RevivalClock::now());
  std::string ended = "window \"" + window.label + "\": its web process ended (" +
                      reason_name(reason) + "), " + std::to_string(step.ends_in_a_row) +
                      " in a row; ";
  window.pending_load.reset();
  if (!step.pause) {
    log_line(ended + "the window shows that its page cannot be shown");
    show_notice(window, step.ends_in_a_row);
    return;
  }
  log_line(ended + "its start page loads again in " + seconds(*step.pause) + " s");
  window.pending_load.reset(
      g_timeout_add(static_cast<guint>(step.pause->count()), on_pause_over, &window));
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  // A view that goes with its closing window has no page to end.
  if (!window.window) return;
  try {
    window.listeners.clear();
    window.documents.ended();
    end_page(window);
    // A page-ended handler may have closed the window.
    if (window.window) revive(window, reason);
  } catch (const std::exception& error) {
    die(error.what());
  }
}

}  // namespace

void end_page(Window::Impl& window) {
  give_back_frame(window);
  const App::State& state = *window.app;
  for (const auto& handler : state.page_ended_handlers) handler(*state.handle, window.label);
}

void watch_web_process(Window::Impl& window) {
  g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &window);
}

}  // namespace toolkit::gtk
