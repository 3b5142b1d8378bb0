#include "toolkit/args.h"

#include <cmath>

namespace toolkit {
namespace {

constexpr std::uint64_t kLargestExactWhole = std::uint64_t{1} << 53;

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

ArgReader::ArgReader(const Payload& payload, std::string_view command)
    : payload_(payload), command_(command) {}

void ArgReader::fail(std::string_view key, const std::string& reason) {
  if (!error_.empty()) return;
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
}

void ArgReader::fail_type(std::string_view key, const nlohmann::json& found,
                          std::string_view expected) {
  fail(key, "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected));
}

void ArgReader::fail_value(std::string_view key, const nlohmann::json& found,
                           std::string_view expected) {
  fail(key, "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected));
}

const nlohmann::json* ArgReader::member(std::string_view key) {
  if (payload_.is_bytes()) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  const nlohmann::json& object = *payload_.json();
  auto found = object.is_object() ? object.find(key) : object.end();
  if (!object.is_object() || found == object.end()) {
    fail(key, "command " + command_ + " missing required key " + std::string(key));
    return nullptr;
  }
  return &*found;
}

std::optional<std::string> ArgReader::string(std::string_view key) {
  const nlohmann::json* found = member(key);
  if (!found) return std::nullopt;
  if (!found->is_string()) {
    fail_type(key, *found, "a string");
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::optional<bool> ArgReader::boolean(std::string_view key) {
  const nlohmann::json* found = member(key);
  if (!found) return std::nullopt;
  if (!found->is_boolean()) {
    fail_type(key, *found, "a boolean");
    return std::nullopt;
  }
  return found->get<bool>();
}

std::optional<double> ArgReader::number(std::string_view key) {
  const nlohmann::json* found = member(key);
  if (!found) return std::nullopt;
  if (!found->is_number()) {
    fail_type(key, *found, "a number");
    return std::nullopt;
  }
  return found->get<double>();
}

std::optional<double> ArgReader::number_within(std::string_view key, std::int64_t min,
                                               std::int64_t max) {
  auto value = number(key);
  if (!value) return std::nullopt;
  // Written so that NaN fails too.
  if (!(*value >= static_cast<double>(min) && *value <= static_cast<double>(max))) {
    fail_value(key, *member(key),
               "a number from " + std::to_string(min) + " to " + std::to_string(max));
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> ArgReader::whole_number(std::string_view key) {
  auto value = number(key);
  if (!value) return std::nullopt;
  if (!(*value >= 0 && *value <= static_cast<double>(kLargestExactWhole)) ||
      std::trunc(*value) != *value) {
    fail_value(key, *member(key), "a whole number from 0 to " + std::to_string(kLargestExactWhole));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(*value);
}

std::optional<nlohmann::json> ArgReader::value(std::string_view key) {
  const nlohmann::json* found = member(key);
  if (!found) return std::nullopt;
  return *found;
}

}  // namespace toolkit
