#include "toolkit/document_gate.h"

#include "toolkit/ipc_message.h"

namespace toolkit {

void DocumentGate::loading() {
  loading_ = true;
}

void DocumentGate::load_failed() {
  loading_ = false;
}

void DocumentGate::committed(bool local) {
  loading_ = false;
  committed_ = true;
  local_ = local;
  token_.clear();
}

void DocumentGate::ended() {
  loading_ = false;
  committed_ = false;
  local_ = false;
  token_.clear();
}

bool DocumentGate::may_introduce() const {
  return !loading_ && committed_ && token_.empty();
}

std::optional<std::string> DocumentGate::introduce() {
  if (!may_introduce()) return std::nullopt;
  token_ = make_request_key();
  return token_;
}

std::optional<DocumentGate::Caller> DocumentGate::admit(std::string_view token) const {
  if (loading_ || token_.empty() || token != token_) return std::nullopt;
  return Caller{local_};
}

}  // namespace toolkit
