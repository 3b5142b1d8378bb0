// One command request from the page and its answer channel, which resolves or rejects the page's
// promise exactly once.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "toolkit/app_handle.h"
#include "toolkit/args.h"
#include "toolkit/window.h"

namespace toolkit {

struct Answer {
  bool ok = true;
  nlohmann::json value;  // resolved value, or the rejection's JSON string
};

// Carries one answer to the page. The backend's channels may be called from any thread.
using AnswerChannel = std::function<void(Answer)>;

// An answer that a command gives after its handler has returned, from any thread. Copies share
// one answer: only the first resolve or reject counts. When the last copy goes unanswered the
// page's promise is rejected, so it never waits for good.
class LaterAnswer {
 public:
  void resolve(nlohmann::json value) const;
  void reject(std::string text) const;

 private:
  friend class CommandRequest;
  struct Shared;
  explicit LaterAnswer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

class CommandRequest {
 public:
  CommandRequest(std::string name, Payload payload, AppHandle app, Window window,
                 AnswerChannel channel);
  CommandRequest(const CommandRequest&) = delete;
  CommandRequest& operator=(const CommandRequest&) = delete;

  const std::string& name() const { return name_; }
  const Payload& payload() const { return payload_; }
  const AppHandle& app() const { return app_; }
  // The window that holds the calling web view.
  Window window() const { return window_; }
  ArgReader args() const { return ArgReader(payload_, name_); }

  // Only the first answer counts; later ones are dropped.
  void resolve(nlohmann::json value);
  void reject(std::string text);
  // Hands the answer to the caller, who gives it later; the request counts as answered from now
  // on. Only the first call hands it out: a later one, or one after an answer, gets an answer
  // that goes nowhere.
  LaterAnswer answer_later();
  bool answered() const { return answered_; }

 private:
  void answer(Answer answer);

  std::string name_;
  Payload payload_;
  AppHandle app_;
  Window window_;
  AnswerChannel channel_;
  bool answered_ = false;
};

// Handles a command of the program; answers whether it knew the name. The toolkit rejects a
// request that no handler took with "Command {name} not found".
using CommandHandler = std::function<bool(CommandRequest& request)>;

std::string command_not_found_text(std::string_view name);

}  // namespace toolkit
