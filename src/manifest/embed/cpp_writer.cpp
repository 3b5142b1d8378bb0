#include "cpp_writer.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace embed {
namespace {

constexpr std::string_view kInputPrefix = "// sparvel-embed input ";

}  // namespace

std::string cpp_string_literal(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f && byte != '?') {  // '?' would risk trigraphs
      out += c;
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out += octal;
    }
  }
  return out + "\"";
}

std::string cpp_byte_array(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::string out = "constexpr std::uint8_t " + std::string(name) + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += (i % 16 == 0) ? "\n    " : " ";
    char hex[6];
    std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
    out += hex;
  }
  return out + "\n};\n";
}

bool is_identifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string input_line(std::string_view digest_hex) {
  return std::string(kInputPrefix) + std::string(digest_hex) + "\n";
}

std::optional<std::string> recorded_digest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || !line.starts_with(kInputPrefix)) return std::nullopt;
  return line.substr(kInputPrefix.size());
}

bool write_file(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temp, file, error);
  return !error;
}

}  // namespace embed
