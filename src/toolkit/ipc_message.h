// The text that travels between the injected page script and the host. A call is
// {"key", "document", "cmd", "args" | "bytes"}; a document's first message introduces it,
// {"key", "introduce": true}, and is answered with the token its calls carry as "document". The
// page script writes the members in this order, and the host relies on it: the key and then the
// token or the introduction open every message. An answer is {"ok", "value" | "error"}.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "toolkit/args.h"
#include "toolkit/command.h"
#include "toolkit/document_gate.h"

namespace toolkit {

// A call message longer than this is refused unread.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

struct Introduction {};

struct IncomingCall {
  bool local = false;  // the calling document is a page of a local origin
  std::string command;
  Payload payload;
};

// Reads one message of the page script for a window whose documents pass documents, or answers
// why it is refused, in this order: text longer than kMaxCallBytes, unread; then, from its first
// two members only, a message that does not open with this run's key, one without a document's
// token or an introduction next, a call whose token documents does not admit or an introduction
// it does not allow now; only then is the whole text parsed, and a message that is not one JSON
// object nested fewer than 128 levels deep, or a malformed call, is refused. The payload is moved
// out of the message, never copied.
std::variant<Introduction, IncomingCall, std::string> read_message(std::string_view text,
                                                                   std::string_view key,
                                                                   const DocumentGate& documents);

std::string encode_answer(const Answer& answer);

// A fresh random text of 32 hex digits: the run's request key, a document's token.
std::string make_request_key();

}  // namespace toolkit
