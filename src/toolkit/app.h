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

class Builder {
 public:
  Builder& command_handler(CommandHandler handler);
  Builder& setup(SetupStep step);
  Builder& add_menu_handler(MenuHandler handler);

  // Creates the windows when the event loop is ready, runs the setup step once and the event
  // loop until the last window closes, then ends the process with exit code 0. A window that
  // cannot be created or a failing setup step ends it with 101 and a message on standard error.
  // Returns only when the application cannot be built, with the reason.
  std::string run(Config config);

 private:
  CommandHandler command_handler_;
  SetupStep setup_;
  std::vector<MenuHandler> menu_handlers_;
};

}  // namespace toolkit
