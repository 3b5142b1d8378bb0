// A window titled "Drag Source" at the top left of the screen that a drag of the link given as
// its argument starts from, as a browser's link would. It prints "READY" once shown, "DATA target"
// when the drop asks for the link, and "END dropped=1|0" when the drag ends, with whether a drop
// target took it.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer link) {
  GdkAtom target = gtk_selection_data_get_target(data);
  gchar* name = gdk_atom_name(target);
  say(std::string("DATA ") + name);
  g_free(name);
  const char* uri = static_cast<const char*>(link);
  if (target == gdk_atom_intern_static_string("text/uri-list")) {
    const gchar* uris[] = {uri, nullptr};
    gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
  } else {
    gtk_selection_data_set_text(data, uri, -1);
  }
}

void on_drag_end(GtkWidget*, GdkDragContext* context, gpointer) {
  say(std::string("END dropped=") + (gdk_drag_drop_succeeded(context) ? "1" : "0"));
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  say("READY");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag Source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  gtk_target_list_add(targets, gdk_atom_intern_static_string("_NETSCAPE_URL"), 0, 0);
  gtk_target_list_add_text_targets(targets, 0);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_set_target_list(area, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), argv[1]);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
