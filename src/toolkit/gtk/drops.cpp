// File and link drops on the web view are the toolkit's, not the page's: they are taken before the
// web view sees them (which would open a dropped link in the window) and nothing is done with them.
// Other drops are refused.
#include <memory>

#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

struct TargetListUnref {
  void operator()(GtkTargetList* list) const { gtk_target_list_unref(list); }
};

bool is_file_or_link(GtkWidget* view, GdkDragContext* context) {
  std::unique_ptr<GtkTargetList, TargetListUnref> targets(gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_uri_targets(targets.get(), 0);
  gtk_target_list_add(targets.get(), gdk_atom_intern_static_string("_NETSCAPE_URL"), 0, 0);
  gtk_target_list_add(targets.get(), gdk_atom_intern_static_string("text/x-moz-url"), 0, 0);
  return gtk_drag_dest_find_target(view, context, targets.get()) != GDK_NONE;
}

// Handlers that answer TRUE end the signal before the web view's own.
gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                        gpointer) {
  gdk_drag_status(context, is_file_or_link(view, context) ? GDK_ACTION_COPY : GdkDragAction{},
                  time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  gtk_drag_finish(context, is_file_or_link(view, context), FALSE, time);
  return TRUE;
}

// The web view saw no drag arrive, so it must not see one leave.
void on_drag_leave(GtkWidget* view, GdkDragContext*, guint, gpointer) {
  g_signal_stop_emission_by_name(view, "drag-leave");
}

}  // namespace

void take_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
}

}  // namespace toolkit::gtk
