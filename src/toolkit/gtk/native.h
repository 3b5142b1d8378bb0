// The GTK objects behind a window, for code that must reach them directly (tests, diagnostics).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "toolkit/window.h"

namespace toolkit::gtk {

GtkWindow* native_window(const Window& window);
WebKitWebView* native_web_view(const Window& window);
GtkWidget* native_menu_bar(const Window& window);  // null when no menu is installed

}  // namespace toolkit::gtk
