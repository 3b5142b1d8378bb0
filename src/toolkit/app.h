// Building and running an application: register the program's handlers, then run with its
// configuration. Implemented by the platform backend.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/app_handle.h"
#include "toolkit/command.h"
#include "toolkit/config.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace toolkit {

// The running application as the setup step sees it. Main thread only.
class App {
 public:
  struct State;
  explicit App(std::shared_ptr<State> state) : state_(std::move(state)) {}

  AppHandle handle() const;
  std::optional<Window> window(std::string_view label) const;

  // Installs menu as the menu bar of every window without a menu of its own. Answers an error
  // text when the menu cannot be built (nothing changes then); replaced, when given, receives the
  // application menu that was there before.
  std::optional<std::string> set_app_menu(Menu menu, std::optional<Menu>* replaced = nullptr);

 private:
  std::shared_ptr<State> state_;
};

// Runs once, on the main thread, after the window "main" exists; an error text fails start-up.
using SetupStep = std::function<std::optional<std::string>(App& app)>;
// Runs on the main thread for every chosen menu item.
using MenuHandler = std::function<void(const AppHandle& app, const MenuEvent& event)>;
// Runs on the main thread when the page of a window has ended while the program runs: its web
// process ended, or a new document of the main frame replaced one that had shown (a reload or
// a navigation to another of our pages). The window has by then been given back its frame, place
// and menu bar; after a web process ended, its start page is loading again.
using PageEndedHandler = std::function<void(const AppHandle& app, const std::string& window_label)>;
// Runs once on the main thread after the event loop has ended and the windows are gone, just
// before the process exits with the loop's exit code.
using ExitStep = std::function<void()>;

class Builder {
 public:
  Builder& command_handler(CommandHandler handler);
  Builder& setup(SetupStep step);
  Builder& add_menu_handler(MenuHandler handler);
  Builder& on_page_ended(PageEndedHandler handler);
  Builder& on_exit(ExitStep step);

  // Creates the windows when the event loop is ready, runs the setup step once and the event
  // loop until the last window closes, then the exit steps, and ends the process with exit code
  // 0. A window that cannot be created or a failing setup step ends it with 101 and a message on
  // standard error, without the exit steps. Returns only when the application cannot be built,
  // with the reason.
  std::string run(Config config);

 private:
  CommandHandler command_handler_;
  SetupStep setup_;
  std::vector<MenuHandler> menu_handlers_;
  std::vector<PageEndedHandler> page_ended_handlers_;
  std::vector<ExitStep> exit_steps_;
};

}  // namespace toolkit
