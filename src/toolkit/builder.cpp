#include <utility>

#include "toolkit/app.h"

namespace toolkit {

Builder& Builder::command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::add_menu_handler(MenuHandler handler) {
  menu_handlers_.push_back(std::move(handler));
  return *this;
}

Builder& Builder::on_page_ended(PageEndedHandler handler) {
  page_ended_handlers_.push_back(std::move(handler));
  return *this;
}

Builder& Builder::on_exit(ExitStep step) {
  exit_steps_.push_back(std::move(step));
  return *this;
}

}  // namespace toolkit
