#include "toolkit/ipc_message.h"

#include <array>
#include <random>

#include "common/strict_json.h"

namespace toolkit {
namespace {

using json = nlohmann::json;

constexpr const char* kNotFromInterface =
    "the request did not come from the toolkit's page interface";
constexpr const char* kMalformed = "the request is not a well-formed call";
constexpr const char* kNotFromShowingPage =
    "the request did not come from the page showing in the window";
constexpr const char* kNotShowingDocument = "the document is not the one showing in the window";

std::string not_json_text() {
  return "the request is not JSON nested at most " + std::to_string(common::kMaxJsonDepth - 1) +
         " levels deep";
}

// What a message opens with: the key, then a document's token or an introduction.
struct Head {
  enum class Outcome { read, not_json, not_from_interface, malformed } outcome = Outcome::not_json;
  bool introduce = false;
  std::string document;
};

// Parse events for the first two members of the message object; the pass stops as soon as they
// are read or anything else comes, so nothing after them is looked at.
class HeadReader {
 public:
  HeadReader(std::string_view key, Head& head) : key_(key), head_(head) {}

  bool null() { return value(); }
  bool boolean(bool flag) { return value(nullptr, &flag); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t& text) { return value(&text); }
  bool binary(json::binary_t&) { return value(); }
  bool start_object(std::size_t) {
    if (step_ != Step::object) return value();
    step_ = Step::key_name;
    return true;
  }
  bool start_array(std::size_t) { return value(); }
  bool end_object() { return value(); }
  bool end_array() { return value(); }
  bool key(json::string_t& name) {
    if (step_ == Step::key_name && name == "key") {
      step_ = Step::key_value;
      return true;
    }
    if (step_ == Step::second_name && (name == "document" || name == "introduce")) {
      head_.introduce = name == "introduce";
      step_ = Step::second_value;
      return true;
    }
    return value();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    head_.outcome = Head::Outcome::not_json;
    return false;
  }

 private:
  enum class Step { object, key_name, key_value, second_name, second_value };

  // Any event the step does not expect ends the pass with the step's refusal; a string or a
  // boolean where the step expects one moves it on.
  bool value(const std::string* text = nullptr, const bool* flag = nullptr) {
    using Outcome = Head::Outcome;
    switch (step_) {
      case Step::key_value:
        if (text && *text == key_) {
          step_ = Step::second_name;
          return true;
        }
        [[fallthrough]];
      case Step::object:
      case Step::key_name:
        return stop(Outcome::not_from_interface);
      case Step::second_name:
        return stop(Outcome::malformed);
      case Step::second_value:
        if (head_.introduce ? flag && *flag : text != nullptr) {
          if (text) head_.document = *text;
          return stop(Outcome::read);
        }
        return stop(Outcome::malformed);
    }
    return stop(Outcome::malformed);
  }

  bool stop(Head::Outcome outcome) {
    head_.outcome = outcome;
    return false;
  }

  std::string_view key_;
  Head& head_;
  Step step_ = Step::object;
};

Head read_head(std::string_view text, std::string_view key) {
  Head head;
  HeadReader reader(key, head);
  json::sax_parse(text, &reader, json::input_format_t::json, false, false);
  return head;
}

// Why the head does not let the message be read further, or nullopt when it does.
std::optional<std::string> refusal_of_head(const Head& head, const DocumentGate& documents) {
  switch (head.outcome) {
    case Head::Outcome::not_json:
      return not_json_text();
    case Head::Outcome::not_from_interface:
      return kNotFromInterface;
    case Head::Outcome::malformed:
      return kMalformed;
    case Head::Outcome::read:
      break;
  }
  if (head.introduce && !documents.may_introduce()) return kNotShowingDocument;
  if (!head.introduce && !documents.admit(head.document)) return kNotFromShowingPage;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> bytes_from(const json& array) {
  if (!array.is_array()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(array.size());
  for (const auto& element : array) {
    if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

const std::string* string_member(const json& message, const char* name) {
  auto found = message.find(name);
  return found != message.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                      : nullptr;
}

// The whole message, once its head has been admitted. A member named twice keeps its last value,
// so the key and the token are checked again on what the message finally holds.
std::variant<Introduction, IncomingCall, std::string> read_body(json& message, const Head& head,
                                                                std::string_view key,
                                                                const DocumentGate& documents) {
  const std::string* sent_key = string_member(message, "key");
  if (!sent_key || *sent_key != key) return kMalformed;
  if (head.introduce) {
    auto introduce = message.find("introduce");
    if (message.size() != 2 || introduce == message.end() || *introduce != true) return kMalformed;
    return Introduction{};
  }
  const std::string* document = string_member(message, "document");
  const std::string* command = string_member(message, "cmd");
  if (!document || *document != head.document || !command) return kMalformed;
  IncomingCall call{documents.admit(*document)->local, *command, {}};
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    auto decoded = bytes_from(*bytes);
    if (!decoded) return kMalformed;
    call.payload.value = std::move(*decoded);
  } else if (auto args = message.find("args"); args != message.end()) {
    call.payload.value = std::move(*args);
  }
  return call;
}

}  // namespace

std::variant<Introduction, IncomingCall, std::string> read_message(std::string_view text,
                                                                   std::string_view key,
                                                                   const DocumentGate& documents) {
  if (text.size() > kMaxCallBytes) {
    return "the request is larger than " + std::to_string(kMaxCallBytes) + " bytes";
  }
  Head head = read_head(text, key);
  if (auto refusal = refusal_of_head(head, documents)) return *refusal;
  std::optional<json> message = common::parse_strict_json(text);
  if (!message) return not_json_text();
  return read_body(*message, head, key, documents);
}

std::string encode_answer(const Answer& answer) {
  json envelope = {{"ok", answer.ok}, {answer.ok ? "value" : "error", answer.value}};
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string make_request_key() {
  std::random_device device;
  std::array<unsigned, 4> words{};
  for (auto& word : words) word = device();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned word : words) {
    for (int shift = 28; shift >= 0; shift -= 4) key += kHex[(word >> shift) & 0xF];
  }
  return key;
}

}  // namespace toolkit
