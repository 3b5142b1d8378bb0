#include "common/strict_json.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace common {

namespace {

using nlohmann::json;

// Builds the value from parse events and stops the parse as soon as nesting reaches the limit,
// so no input can make the parser or the value grow without bound in depth.
class BoundedDomBuilder {
 public:
  explicit BoundedDomBuilder(json& root) : root_(root) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(json::number_integer_t value) { return add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return add(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return add(value); }
  bool string(json::string_t& value) { return add(std::move(value)); }
  bool binary(json::binary_t& value) { return add(std::move(value)); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    // operator[] replaces an earlier member of the same name: the last occurrence is kept.
    member_ = &(*open_.back())[name];
    *member_ = nullptr;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool add(json value) {
    place(std::move(value));
    return true;
  }

  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool open(json empty) {
    if (open_.size() + 1 >= static_cast<std::size_t>(kMaxJsonDepth)) return false;
    open_.push_back(place(std::move(empty)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
};

}  // namespace

std::optional<nlohmann::json> parse_strict_json(std::string_view text) {
  // The parser takes a NUL byte for the end of input, which would let "{}\0x" through; a NUL
  // can stand nowhere in JSON text (inside strings it must be escaped), so it fails here.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // The parser also skips a UTF-8 byte-order mark at the very start; between the programs only
  // JSON white space may stand around the value.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  json value;
  BoundedDomBuilder builder(value);
  // strict: the whole input must be one value; the lexer skips only space, tab, "\r" and "\n".
  const bool ok = json::sax_parse(text, &builder, json::input_format_t::json, true, false);
  if (!ok) return std::nullopt;
  return value;
}

std::string to_compact_json(const nlohmann::json& value) {
  // Objects are std::map with std::string keys, whose comparison is by unsigned byte value.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace common
