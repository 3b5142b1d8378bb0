// The text that travels between the injected page script and the host. A call is
// {"key", "document", "cmd", "args" | "bytes"}; a document's first message introduces it,
// {"key", "introduce": true}, and is answered with the token its calls carry as "document". An
// answer is {"ok", "value" | "error"}.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "toolkit/args.h"
#include "toolkit/command.h"

namespace toolkit {

// A call message longer than this is refused unread.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

struct Introduction {};

struct IncomingCall {
  std::string document;  // the token of the calling document
  std::string command;
  Payload payload;
};

// Reads one message of the page script, or answers why it is refused: text longer than
// kMaxCallBytes, or not one JSON object nested within the strict parser's depth, before anything
// else; then a message without this run's key, before its payload is built; then a malformed call.
// The payload is moved out of the message, never copied.
std::variant<Introduction, IncomingCall, std::string> read_message(std::string_view text,
                                                                   std::string_view key);

std::string encode_answer(const Answer& answer);

// A fresh random text of 32 hex digits: the run's request key, a document's token.
std::string make_request_key();

}  // namespace toolkit
