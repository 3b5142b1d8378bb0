#include "toolkit/command.h"

#include <utility>

namespace toolkit {

CommandRequest::CommandRequest(std::string name, Payload payload, AppHandle app, Window window,
                               AnswerChannel channel)
    : name_(std::move(name)),
      payload_(std::move(payload)),
      app_(std::move(app)),
      window_(std::move(window)),
      channel_(std::move(channel)) {}

void CommandRequest::answer(Answer answer) {
  if (answered_) return;
  answered_ = true;
  channel_(std::move(answer));
}

void CommandRequest::resolve(nlohmann::json value) {
  answer({true, std::move(value)});
}

void CommandRequest::reject(std::string text) {
  answer({false, nlohmann::json(std::move(text))});
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace toolkit
