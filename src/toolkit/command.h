// One command request from the page and its answer channel, which resolves or rejects the page's
// promise exactly once.
#pragma once

#include <functional>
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

using AnswerChannel = std::function<void(Answer)>;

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
