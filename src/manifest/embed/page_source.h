// Reading the page's build output and turning it into table entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace embed {

struct PageFile {
  std::string key;                  // "/" + path relative to the output directory, "/" separated
  std::vector<std::uint8_t> plain;  // the file as the page's build wrote it
};

// Every regular file under dir, sorted by key (byte order). Absent if dir cannot be read.
std::optional<std::vector<PageFile>> read_page_files(const std::filesystem::path& dir);

// One Brotli stream: quality 11, a 16 MiB window. Absent when the encoder fails.
std::optional<std::vector<std::uint8_t>> brotli_compress(const std::vector<std::uint8_t>& plain,
                                                         bool text);

// "'sha256-<Base64 of the SHA-256 of bytes>'": a script-hash source of 53 characters.
std::string script_hash_source(const std::vector<std::uint8_t>& bytes);

// Lower-case hex SHA-256 of bytes.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace embed
