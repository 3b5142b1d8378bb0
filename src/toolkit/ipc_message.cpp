#include "toolkit/ipc_message.h"

#include <array>
#include <random>

namespace toolkit {
namespace {

std::optional<std::vector<std::uint8_t>> bytes_from(const nlohmann::json& array) {
  if (!array.is_array()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(array.size());
  for (const auto& element : array) {
    if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

}  // namespace

std::optional<IncomingCall> parse_call(std::string_view text) {
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto key = message.find("key");
  auto command = message.find("cmd");
  if (key == message.end() || !key->is_string() || command == message.end() ||
      !command->is_string()) {
    return std::nullopt;
  }
  IncomingCall call{key->get<std::string>(), command->get<std::string>(), {}};
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    auto decoded = bytes_from(*bytes);
    if (!decoded) return std::nullopt;
    call.payload.value = std::move(*decoded);
  } else if (auto args = message.find("args"); args != message.end()) {
    call.payload.value = *args;
  }
  return call;
}

std::string encode_answer(const Answer& answer) {
  nlohmann::json envelope = {{"ok", answer.ok}, {answer.ok ? "value" : "error", answer.value}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
