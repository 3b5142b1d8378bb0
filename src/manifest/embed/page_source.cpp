#include "page_source.h"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

namespace embed {
namespace {

using Digest = std::array<unsigned char, 32>;

Digest sha256(const std::vector<std::uint8_t>& bytes) {
  Digest digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<PageFile>> read_page_files(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(dir, error);
  if (error) return std::nullopt;
  std::vector<PageFile> files;
  for (const auto& entry : it) {
    if (!entry.is_regular_file()) continue;
    std::optional<std::vector<std::uint8_t>> plain = read_bytes(entry.path());
    if (!plain) return std::nullopt;
    const std::string relative = entry.path().lexically_relative(dir).generic_string();
    files.push_back({"/" + relative, std::move(*plain)});
  }
  std::ranges::sort(files, {}, &PageFile::key);
  return files;
}

std::optional<std::vector<std::uint8_t>> brotli_compress(const std::vector<std::uint8_t>& plain,
                                                         bool text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::vector<std::uint8_t> stored(size == 0 ? 16 : size);
  size = stored.size();
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS,
                                        text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, plain.size(),
                                        plain.data(), &size, stored.data());
  if (!ok) return std::nullopt;
  stored.resize(size);
  return stored;
}

std::string script_hash_source(const std::vector<std::uint8_t>& bytes) {
  const Digest digest = sha256(bytes);
  std::array<unsigned char, 45> base64{};  // 44 characters and the terminating zero
  EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), 44) + "'";
}

std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : sha256(bytes)) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xf];
  }
  return hex;
}

}  // namespace embed
