// A window of the running application. Copies refer to the same window; use only on the main
// thread. Every operation on a window that has closed does nothing and answers defaults.
#pragma once

#include <memory>
#include <string>

namespace toolkit {

struct PhysicalSize {
  int width = 0, height = 0;
};
struct PhysicalPosition {
  int x = 0, y = 0;
};

class Window {
 public:
  struct Impl;
  Window() = default;
  explicit Window(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

  const std::string& label() const;

  // Hides or shows the menu bar; shown again it holds the same menu and items. A window without
  // a menu does not change.
  void set_menu_visible(bool visible);
  bool is_menu_visible() const;

  void set_always_on_top(bool on);
  void set_fullscreen(bool on);
  // Borderless, covering the monitor the window is on; off restores frame, size and position.
  void set_simple_fullscreen(bool on);
  void set_resizable(bool resizable);
  void center();
  void set_size(double logical_width, double logical_height);
  void set_position(double logical_x, double logical_y);
  void set_title(const std::string& title);
  void close();
  void minimize();
  void maximize();

  bool is_fullscreen() const;
  bool is_always_on_top() const;
  bool is_resizable() const;
  bool is_visible() const;
  std::string title() const;
  PhysicalSize inner_size() const;
  PhysicalSize outer_size() const;
  PhysicalPosition inner_position() const;
  PhysicalPosition outer_position() const;
  double scale_factor() const;

  const std::shared_ptr<Impl>& impl() const { return impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace toolkit
