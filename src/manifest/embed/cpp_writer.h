// Writing generated C++ constant data, and replacing the output only when it changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace embed {

// A C++ string literal (with quotes) holding exactly these bytes.
std::string cpp_string_literal(std::string_view bytes);

// "constexpr std::uint8_t <name>[] = {0x.., ...};\n", 16 bytes a line.
std::string cpp_byte_array(std::string_view name, std::span<const std::uint8_t> bytes);

// True for a plain C++ identifier, as a generated function name must be.
bool is_identifier(std::string_view name);

// The first line every generated file starts with, naming the digest of what it was made from.
std::string input_line(std::string_view digest_hex);

// The digest recorded in an existing generated file, if it has one.
std::optional<std::string> recorded_digest(const std::filesystem::path& file);

// Writes through a temporary file and a rename, so a failed run leaves no half-written output.
bool write_file(const std::filesystem::path& file, std::string_view text);

}  // namespace embed
