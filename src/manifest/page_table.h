// The embedded page files: constant data written by the build (sparvel-embed), served through
// the toolkit's PageFiles interface. Each file is one Brotli stream, decompressed on every look-up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/config.h"

namespace manifest {

struct StoredFile {
  std::string_view key;                  // "/index.html", "/assets/index-XXXX.js"
  std::span<const std::uint8_t> stored;  // one Brotli stream
};

struct PageHashes {
  std::string_view page;  // key of an HTML file
  std::span<const std::string_view> sources;
};

// Views of constant data; copying it copies no file.
struct PageTableData {
  std::span<const StoredFile> files;                // in table order
  std::span<const std::string_view> global_hashes;  // script-hash sources for every page
  std::span<const PageHashes> page_hashes;          // per page
};

// Decompresses one Brotli stream in output steps of kDecodeStep bytes; absent when the bytes are
// not exactly one complete, valid stream.
inline constexpr std::size_t kDecodeStep = 4096;
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored);

class EmbeddedPageFiles final : public toolkit::PageFiles {
 public:
  explicit EmbeddedPageFiles(PageTableData data) : data_(data) {}

  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  std::vector<Entry> list() const override;
  std::vector<std::string> csp_hashes(std::string_view html_key) const override;
  void setup() const override {}

 private:
  PageTableData data_;
};

}  // namespace manifest
