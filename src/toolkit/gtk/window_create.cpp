// A window from its definition: the GTK window, a box for the menu bar above the web view, the
// page script, and the first load from the local origin.
#include <vector>

#include "toolkit/build_kind.h"
#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

constexpr const char* kMessageHandler = "sparvel_ipc";

void on_destroyed(GtkWidget*, gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  window.window = nullptr;
  window.view = nullptr;
  window.menu_bar = nullptr;
  window.notice = nullptr;
  window.pending_load.reset();
  window.listeners.clear();
  for (const auto& other : window.app->windows) {
    if (other->window) return;
  }
  if (gtk_main_level() > 0) gtk_main_quit();
}

gboolean on_state_changed(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  bool was = window.fullscreen_state;
  window.fullscreen_state = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // A window that is not resizable cannot grow to full screen, so full screen lifts the flag.
  if (was && !window.fullscreen_state && !window.simple_fullscreen && window.window) {
    gtk_window_set_resizable(window.window, window.resizable);
  }
  return FALSE;
}

void set_icon(GtkWindow* window, const std::optional<Icon>& icon) {
  if (!icon || icon->rgba.size() < std::size_t{icon->width} * icon->height * 4) return;
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
      static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

// The page script goes into the top frame of the local origins' pages only, before their own
// scripts run; the patterns cannot tell ports apart, so the script checks the origin itself.
WebKitUserContentManager* make_content_manager(const App::State& state, Window::Impl& window) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string source = page_script_for(window.label, state.request_key, state.origins);
  std::vector<const char*> allowed;
  for (const auto& pattern : state.origins.page_patterns()) allowed.push_back(pattern.c_str());
  allowed.push_back(nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed.data(), nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_call), &window);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                         nullptr);
  return manager;
}

void configure_view(WebKitWebView* view, const WindowConfig& config) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings,
                                              config.devtools.value_or(kBuildKind.devtools));
  webkit_settings_set_enable_javascript(settings, TRUE);
  // A page restored from the cache on going back would keep its handlers but, registered with an
  // earlier document, get no events and no answers; without the cache it starts afresh.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
}

WebKitWebView* make_view(App::State& state, Window::Impl& window, const WindowConfig& config) {
  WebKitUserContentManager* manager = make_content_manager(state, window);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      web_view_type(), "web-context", state.context.get(), "user-content-manager", manager,
      "is-controlled-by-automation", state.automation ? TRUE : FALSE, nullptr));
  g_object_unref(manager);
  configure_view(view, config);
  trim_context_menu(view);
  if (config.drag_drop) take_drops(view);
  return view;
}

void apply_frame(GtkWindow* gtk_window, Window::Impl& window, const WindowConfig& config) {
  gtk_window_set_title(gtk_window, config.title.c_str());
  int width = static_cast<int>(config.width), height = static_cast<int>(config.height);
  gtk_window_set_default_size(gtk_window, width, height);
  if (!config.resizable) gtk_widget_set_size_request(GTK_WIDGET(gtk_window), width, height);
  gtk_window_set_resizable(gtk_window, config.resizable);
  window.resizable = config.resizable;
  if (config.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(gtk_window, config.decorations);
  gtk_window_set_keep_above(gtk_window, config.always_on_top);
  window.always_on_top = config.always_on_top;
  gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
  gtk_window_set_accept_focus(gtk_window, config.focusable);
  gtk_window_set_deletable(gtk_window, config.closable);
}

}  // namespace

std::optional<std::string> create_window(App::State& state, const WindowConfig& config) {
  for (const auto& existing : state.windows) {
    if (existing->label == config.label) return "a window with this name exists already";
  }
  auto window = std::make_shared<Window::Impl>();
  window->label = config.label;
  window->config = config;
  window->app = &state;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!widget) return "GTK could not create the window";
  window->window = GTK_WINDOW(widget);
  apply_frame(window->window, *window, config);
  set_icon(window->window, state.config.default_window_icon);
  window->accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window->window, window->accelerators);
  g_object_unref(window->accelerators);
  window->box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(window->box));
  window->view = make_view(state, *window, config);
  guard_navigation(*window);
  watch_web_process(*window);
  gtk_box_pack_end(window->box, GTK_WIDGET(window->view), TRUE, TRUE, 0);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroyed), window.get());
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_state_changed), window.get());
  state.windows.push_back(window);
  if (state.app_menu) attach_menu(*window, *state.app_menu);
  gtk_widget_show_all(GTK_WIDGET(window->box));
  if (config.maximized) gtk_window_maximize(window->window);
  if (config.fullscreen) Window(window).set_fullscreen(true);
  if (config.visible && config.focus) gtk_window_present(window->window);
  if (config.visible && !config.focus) gtk_widget_show(widget);
  webkit_web_view_load_uri(window->view, start_address(state, config.url).c_str());
  return std::nullopt;
}

std::shared_ptr<Window::Impl> shared_window(const App::State& state, const Window::Impl& window) {
  for (const auto& candidate : state.windows) {
    if (candidate.get() == &window) return candidate;
  }
  return nullptr;
}

}  // namespace toolkit::gtk
