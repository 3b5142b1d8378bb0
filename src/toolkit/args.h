// A command's argument payload and the standard way of reading named arguments from it, with the
// rejection texts the page receives when an argument cannot be read.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace toolkit {

// What the page sent: a JSON value (normally an object of named arguments) or raw bytes.
struct Payload {
  std::variant<nlohmann::json, std::vector<std::uint8_t>> value = nlohmann::json::object();

  bool is_bytes() const { return std::holds_alternative<std::vector<std::uint8_t>>(value); }
  const nlohmann::json* json() const { return std::get_if<nlohmann::json>(&value); }
  const std::vector<std::uint8_t>* bytes() const {
    return std::get_if<std::vector<std::uint8_t>>(&value);
  }
};

// How a rejection names a JSON value it did not expect: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map.
std::string describe_json_value(const nlohmann::json& value);

// Reads named arguments of one command. Each read answers the value, or nothing and keeps the
// rejection text (the first failure's) in error().
class ArgReader {
 public:
  ArgReader(const Payload& payload, std::string_view command);

  std::optional<std::string> string(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  std::optional<double> number(std::string_view key);
  // A number from min to max; anything else (NaN and infinities included) is refused, so the caller
  // can convert it safely.
  std::optional<double> number_within(std::string_view key, std::int64_t min, std::int64_t max);
  // A whole number from 0 to 2^53, the largest range in which the page's numbers are exact.
  std::optional<std::uint64_t> whole_number(std::string_view key);
  // Any JSON value, null included; fails only when the key is missing or the payload is bytes.
  std::optional<nlohmann::json> value(std::string_view key);

  const std::string& error() const { return error_; }

 private:
  const nlohmann::json* member(std::string_view key);
  void fail(std::string_view key, const std::string& reason);
  void fail_type(std::string_view key, const nlohmann::json& found, std::string_view expected);
  void fail_value(std::string_view key, const nlohmann::json& found, std::string_view expected);

  const Payload& payload_;
  std::string command_;
  std::string error_;
};

}  // namespace toolkit
