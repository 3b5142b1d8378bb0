// The window's web view: WebKit's own, except that it never asks for more room than its minimum.
// The window's size is the program's alone; a web view whose web process was started again takes
// the size it had then for its natural size, which would hold a window that is not resizable at
// its full-screen size once it leaves full screen.
#include "toolkit/gtk/state.h"

namespace {

struct ToolkitWebView {
  WebKitWebView parent;
};

struct ToolkitWebViewClass {
  WebKitWebViewClass parent;
};

G_DEFINE_TYPE(ToolkitWebView, toolkit_web_view, WEBKIT_TYPE_WEB_VIEW)

void minimum_width(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(toolkit_web_view_parent_class)->get_preferred_width(widget, minimum, natural);
  *natural = *minimum;
}

void minimum_height(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(toolkit_web_view_parent_class)->get_preferred_height(widget, minimum, natural);
  *natural = *minimum;
}

void toolkit_web_view_class_init(ToolkitWebViewClass* type) {
  GTK_WIDGET_CLASS(type)->get_preferred_width = minimum_width;
  GTK_WIDGET_CLASS(type)->get_preferred_height = minimum_height;
}

void toolkit_web_view_init(ToolkitWebView*) {}

}  // namespace

namespace toolkit::gtk {

GType web_view_type() {
  return toolkit_web_view_get_type();
}

}  // namespace toolkit::gtk
