// A page command's arguments: any text taken as the IPC message the page script sends (from the
// document showing, whose token the inputs write as "d"), and as a bare argument value, read with
// every kind of read. A read answers exactly the member when it
// has the asked type; the first failure's text names that key and the command, and stays.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "toolkit/args.h"
#include "toolkit/document_gate.h"
#include "toolkit/ipc_message.h"

namespace {

struct ShowingDocument {
  toolkit::DocumentGate gate;
  std::string token;
};

const ShowingDocument& showing() {
  static const ShowingDocument document = [] {
    ShowingDocument made;
    made.gate.committed(true);
    made.token = *made.gate.introduce();
    return made;
  }();
  return document;
}

// The text with the showing document's token where the input names it "d".
std::string with_token(std::string_view text) {
  static constexpr std::string_view kNamed = R"("document":"d")";
  std::string result(text);
  const std::string real = R"("document":")" + showing().token + '"';
  for (auto at = result.find(kNamed); at != std::string::npos;
       at = result.find(kNamed, at + real.size())) {
    result.replace(at, kNamed.size(), real);
  }
  return result;
}

const nlohmann::json* member_of(const toolkit::Payload& payload, const std::string& key) {
  const nlohmann::json* object = payload.json();
  if (!object || !object->is_object()) return nullptr;
  auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

void check_reads(const toolkit::Payload& payload) {
  std::vector<std::string> keys = {"url", "visible", "", "x"};
  if (const nlohmann::json* object = payload.json(); object && object->is_object()) {
    for (const auto& [key, value] : object->items()) {
      if (keys.size() < 12) keys.push_back(key);
      FUZZ_CHECK(!toolkit::describe_json_value(value).empty());
    }
  }
  toolkit::ArgReader args(payload, "fuzz_cmd");
  std::optional<std::string> first_failure;
  for (std::size_t i = 0; i < keys.size() * 4; ++i) {
    const std::string& key = keys[i % keys.size()];
    const nlohmann::json* member = member_of(payload, key);
    bool ok = false;
    switch (i / keys.size()) {
      case 0: {
        auto got = args.string(key);
        ok = member && member->is_string();
        if (got) FUZZ_CHECK(*got == member->get<std::string>());
        FUZZ_CHECK(got.has_value() == ok);
        break;
      }
      case 1: {
        auto got = args.boolean(key);
        ok = member && member->is_boolean();
        if (got) FUZZ_CHECK(*got == member->get<bool>());
        FUZZ_CHECK(got.has_value() == ok);
        break;
      }
      case 2: {
        auto got = args.number(key);
        ok = member && member->is_number();
        FUZZ_CHECK(got.has_value() == ok);
        break;
      }
      default: {
        auto got = args.value(key);
        ok = member != nullptr;
        if (got) FUZZ_CHECK(*got == *member);
        FUZZ_CHECK(got.has_value() == ok);
        break;
      }
    }
    if (!ok && !first_failure) first_failure = key;
    FUZZ_CHECK(args.error().empty() == !first_failure.has_value());
  }
  if (first_failure) {
    std::string prefix = "invalid args `" + *first_failure + "` for command `fuzz_cmd`: ";
    FUZZ_CHECK(args.error().rfind(prefix, 0) == 0);
  }
  // The rejection must always be writable as the answer to the page.
  FUZZ_CHECK(!toolkit::encode_answer(toolkit::Answer{false, args.error()}).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = toolkit::read_message(with_token(text), "k", showing().gate);
  if (auto* call = std::get_if<toolkit::IncomingCall>(&message)) check_reads(call->payload);
  if (auto* refusal = std::get_if<std::string>(&message)) FUZZ_CHECK(!refusal->empty());
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) check_reads(toolkit::Payload{value});
  check_reads(toolkit::Payload{std::vector<std::uint8_t>(data, data + size)});
  return 0;
}
