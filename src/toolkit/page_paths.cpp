#include "toolkit/page_paths.h"

#include <array>
#include <utility>

namespace toolkit {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view prefix,
                       std::size_t offset = 0) {
  if (bytes.size() < offset + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[offset + i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

std::string_view text_start(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() &&
         (text[0] == ' ' || text[0] == '\n' || text[0] == '\r' || text[0] == '\t')) {
    text.remove_prefix(1);
  }
  return text.substr(0, 256);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> candidate_keys(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  while (request_path.starts_with('/')) request_path.remove_prefix(1);
  std::string key = "/" + std::string(request_path.empty() ? "index.html" : request_path);
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::string(text);
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

std::string content_type_for(std::string_view key, std::span<const std::uint8_t> bytes) {
  if (ends_with(key, ".html")) return "text/html";
  if (ends_with(key, ".js")) return "text/javascript";
  if (ends_with(key, ".css")) return "text/css";
  static const std::array<std::pair<std::string_view, std::string_view>, 8> kMagic = {{
      {"\x89PNG\r\n\x1A\n", "image/png"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {std::string_view("\0\0\1\0", 4), "image/x-icon"},
      {"wOFF", "font/woff"},
      {"wOF2", "font/woff2"},
      {std::string_view("\0asm", 4), "application/wasm"},
  }};
  for (const auto& [magic, type] : kMagic) {
    if (starts_with_bytes(bytes, magic)) return std::string(type);
  }
  if (starts_with_bytes(bytes, "RIFF") && starts_with_bytes(bytes, "WEBP", 8)) return "image/webp";
  std::string_view text = text_start(bytes);
  if (text.starts_with("<svg") || (text.starts_with("<?xml") && text.find("<svg") != text.npos)) {
    return "image/svg+xml";
  }
  return "application/octet-stream";
}

std::optional<ServedFile> resolve_page_file(const PageFiles& files, std::string_view request_path) {
  for (auto& key : candidate_keys(request_path)) {
    if (auto bytes = files.get(key)) {
      std::string type = content_type_for(key, *bytes);
      return ServedFile{std::move(key), std::move(*bytes), std::move(type)};
    }
  }
  return std::nullopt;
}

}  // namespace toolkit
