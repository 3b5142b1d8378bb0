// The text that travels between the injected page script and the host: a call
// {"key", "cmd", "args" | "bytes"} and an answer {"ok", "value" | "error"}.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/args.h"
#include "toolkit/command.h"

namespace toolkit {

struct IncomingCall {
  std::string key;
  std::string command;
  Payload payload;
};

// nullopt when the text is not a well-formed call.
std::optional<IncomingCall> parse_call(std::string_view text);

std::string encode_answer(const Answer& answer);

// A fresh random key for this run's page script; calls that do not carry it are refused.
std::string make_request_key();

}  // namespace toolkit
