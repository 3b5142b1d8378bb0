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

}  // namespace

std::variant<Introduction, IncomingCall, std::string> read_message(std::string_view text,
                                                                   std::string_view key) {
  if (text.size() > kMaxCallBytes) {
    return "the request is larger than " + std::to_string(kMaxCallBytes) + " bytes";
  }
  std::optional<json> message = common::parse_strict_json(text);
  if (!message) {
    return "the request is not JSON nested at most " + std::to_string(common::kMaxJsonDepth) +
           " levels deep";
  }
  const std::string* sent_key = message->is_object() ? string_member(*message, "key") : nullptr;
  if (!sent_key || *sent_key != key) return kNotFromInterface;
  if (auto introduce = message->find("introduce"); introduce != message->end()) {
    if (*introduce != true || message->size() != 2) return kMalformed;
    return Introduction{};
  }
  const std::string* document = string_member(*message, "document");
  const std::string* command = string_member(*message, "cmd");
  if (!document || !command) return kMalformed;
  IncomingCall call{*document, *command, {}};
  if (auto bytes = message->find("bytes"); bytes != message->end()) {
    auto decoded = bytes_from(*bytes);
    if (!decoded) return kMalformed;
    call.payload.value = std::move(*decoded);
  } else if (auto args = message->find("args"); args != message->end()) {
    call.payload.value = std::move(*args);
  }
  return call;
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
