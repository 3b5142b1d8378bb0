#include "toolkit/command.h"

#include <mutex>
#include <utility>

namespace toolkit {

struct LaterAnswer::Shared {
  Shared(std::string name, AnswerChannel channel)
      : name(std::move(name)), channel(std::move(channel)) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() {
    if (channel) channel({false, nlohmann::json("Command " + name + " did not answer")});
  }

  // Takes the channel out once, so two threads never both answer.
  AnswerChannel take() {
    std::lock_guard<std::mutex> hold(mutex);
    return std::exchange(channel, nullptr);
  }

  std::string name;
  std::mutex mutex;
  AnswerChannel channel;  // empty once answered
};

void LaterAnswer::resolve(nlohmann::json value) const {
  if (AnswerChannel channel = shared_->take()) channel({true, std::move(value)});
}

void LaterAnswer::reject(std::string text) const {
  if (AnswerChannel channel = shared_->take()) channel({false, nlohmann::json(std::move(text))});
}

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

LaterAnswer CommandRequest::answer_later() {
  AnswerChannel channel;
  if (!answered_) channel = std::exchange(channel_, nullptr);
  answered_ = true;
  return LaterAnswer(std::make_shared<LaterAnswer::Shared>(name_, std::move(channel)));
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace toolkit
