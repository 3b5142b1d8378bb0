// The operations of a window on GTK. Sizes and positions the toolkit reports are physical pixels.
#include "toolkit/gtk/state.h"

namespace toolkit {
namespace {

GdkRectangle monitor_area(GtkWindow* window, bool work_area) {
  GdkRectangle area{0, 0, 0, 0};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                               : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return area;
  if (work_area) {
    gdk_monitor_get_workarea(monitor, &area);
  } else {
    gdk_monitor_get_geometry(monitor, &area);
  }
  return area;
}

GdkRectangle frame_of(GtkWindow* window) {
  GdkRectangle frame{0, 0, 0, 0};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native) {
    gdk_window_get_frame_extents(native, &frame);
  } else {
    gtk_window_get_size(window, &frame.width, &frame.height);
  }
  return frame;
}

void remember_normal_frame(Window::Impl& impl) {
  if (impl.fullscreen_state || impl.simple_fullscreen) return;
  GdkRectangle frame = frame_of(impl.window);
  impl.frame_width_before_fullscreen = frame.width;
  impl.frame_height_before_fullscreen = frame.height;
}

// The frame size to centre: while the window is full screen, or still covers its monitor because
// leaving full screen has not reached it yet, the size it had before.
GdkRectangle frame_to_center(const Window::Impl& impl, const GdkRectangle& monitor) {
  GdkRectangle frame = frame_of(impl.window);
  bool covers = frame.width >= monitor.width && frame.height >= monitor.height;
  bool saved = impl.frame_width_before_fullscreen > 0 && impl.frame_height_before_fullscreen > 0;
  if (saved && (impl.fullscreen_state || impl.simple_fullscreen || covers)) {
    frame.width = impl.frame_width_before_fullscreen;
    frame.height = impl.frame_height_before_fullscreen;
  }
  return frame;
}

}  // namespace

const std::string& Window::label() const {
  static const std::string kNone;
  return impl_ ? impl_->label : kNone;
}

void Window::set_menu_visible(bool visible) {
  if (!impl_ || !impl_->window || !impl_->menu_bar) return;
  impl_->menu_visible = visible;
  gtk_widget_set_visible(impl_->menu_bar, visible);
}

bool Window::is_menu_visible() const {
  return impl_ && impl_->menu_bar && gtk_widget_get_visible(impl_->menu_bar);
}

void Window::set_always_on_top(bool on) {
  if (!impl_ || !impl_->window) return;
  impl_->always_on_top = on;
  gtk_window_set_keep_above(impl_->window, on);
}

void Window::set_fullscreen(bool on) {
  if (!impl_ || !impl_->window) return;
  if (on) {
    remember_normal_frame(*impl_);
    gtk_window_set_resizable(impl_->window, TRUE);
    gtk_window_fullscreen(impl_->window);
  } else {
    gtk_window_unfullscreen(impl_->window);
  }
}

void Window::set_simple_fullscreen(bool on) {
  if (!impl_ || !impl_->window || on == impl_->simple_fullscreen) return;
  GtkWindow* window = impl_->window;
  auto& saved = impl_->before_simple_fullscreen;
  impl_->simple_fullscreen = on;
  if (on) {
    remember_normal_frame(*impl_);
    saved.decorated = gtk_window_get_decorated(window);
    gtk_window_get_position(window, &saved.x, &saved.y);
    gtk_window_get_size(window, &saved.width, &saved.height);
    GdkRectangle area = monitor_area(window, false);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_move(window, area.x, area.y);
    gtk_window_resize(window, area.width, area.height);
  } else {
    gtk_window_set_decorated(window, saved.decorated);
    gtk_window_resize(window, saved.width, saved.height);
    gtk_window_move(window, saved.x, saved.y);
    if (!impl_->fullscreen_state) gtk_window_set_resizable(window, impl_->resizable);
  }
}

void Window::set_resizable(bool resizable) {
  if (!impl_ || !impl_->window) return;
  impl_->resizable = resizable;
  if (!impl_->fullscreen_state && !impl_->simple_fullscreen) {
    gtk_window_set_resizable(impl_->window, resizable);
  }
}

void Window::center() {
  if (!impl_ || !impl_->window) return;
  GdkRectangle area = monitor_area(impl_->window, true);
  GdkRectangle frame = frame_to_center(*impl_, monitor_area(impl_->window, false));
  gtk_window_move(impl_->window, area.x + (area.width - frame.width) / 2,
                  area.y + (area.height - frame.height) / 2);
}

void Window::set_size(double logical_width, double logical_height) {
  if (!impl_ || !impl_->window) return;
  int width = static_cast<int>(logical_width), height = static_cast<int>(logical_height);
  if (width <= 0 || height <= 0) return;
  if (!impl_->resizable) gtk_widget_set_size_request(GTK_WIDGET(impl_->window), width, height);
  gtk_window_resize(impl_->window, width, height);
}

void Window::set_position(double logical_x, double logical_y) {
  if (!impl_ || !impl_->window) return;
  gtk_window_move(impl_->window, static_cast<int>(logical_x), static_cast<int>(logical_y));
}

void Window::set_title(const std::string& title) {
  if (impl_ && impl_->window) gtk_window_set_title(impl_->window, title.c_str());
}

void Window::close() {
  if (impl_ && impl_->window) gtk_window_close(impl_->window);
}

void Window::minimize() {
  if (impl_ && impl_->window) gtk_window_iconify(impl_->window);
}

void Window::maximize() {
  if (impl_ && impl_->window) gtk_window_maximize(impl_->window);
}

bool Window::is_fullscreen() const {
  return impl_ && impl_->window && (impl_->fullscreen_state || impl_->simple_fullscreen);
}

bool Window::is_always_on_top() const {
  return impl_ && impl_->window && impl_->always_on_top;
}

bool Window::is_resizable() const {
  return impl_ && impl_->window && impl_->resizable;
}

bool Window::is_visible() const {
  return impl_ && impl_->window && gtk_widget_get_visible(GTK_WIDGET(impl_->window));
}

std::string Window::title() const {
  const char* title = impl_ && impl_->window ? gtk_window_get_title(impl_->window) : nullptr;
  return title ? title : "";
}

double Window::scale_factor() const {
  return impl_ && impl_->window ? gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window)) : 1.0;
}

PhysicalSize Window::inner_size() const {
  if (!impl_ || !impl_->window) return {};
  int width = 0, height = 0;
  gtk_window_get_size(impl_->window, &width, &height);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {width * scale, height * scale};
}

PhysicalSize Window::outer_size() const {
  if (!impl_ || !impl_->window) return {};
  GdkRectangle frame = frame_of(impl_->window);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {frame.width * scale, frame.height * scale};
}

PhysicalPosition Window::inner_position() const {
  if (!impl_ || !impl_->window) return {};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(impl_->window));
  int x = 0, y = 0;
  if (native) gdk_window_get_origin(native, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {x * scale, y * scale};
}

PhysicalPosition Window::outer_position() const {
  if (!impl_ || !impl_->window) return {};
  GdkRectangle frame = frame_of(impl_->window);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {frame.x * scale, frame.y * scale};
}

}  // namespace toolkit
