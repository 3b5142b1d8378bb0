#include "manifest/page_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace manifest {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored) {
  Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> plain;
  std::array<std::uint8_t, kDecodeStep> step{};
  const std::uint8_t* next_in = stored.data();
  std::size_t avail_in = stored.size();
  for (;;) {
    std::uint8_t* next_out = step.data();
    std::size_t avail_out = step.size();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    plain.insert(plain.end(), step.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not one stream.
        if (avail_in != 0) return std::nullopt;
        return plain;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input used: a truncated stream
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> EmbeddedPageFiles::get(std::string_view key) const {
  const auto found = std::ranges::find(data_.files, key, &StoredFile::key);
  if (found == data_.files.end()) return std::nullopt;
  return brotli_decompress(found->stored);
}

std::vector<toolkit::PageFiles::Entry> EmbeddedPageFiles::list() const {
  std::vector<Entry> entries;
  entries.reserve(data_.files.size());
  for (const StoredFile& file : data_.files) entries.push_back({file.key, file.stored});
  return entries;
}

std::vector<std::string> EmbeddedPageFiles::csp_hashes(std::string_view html_key) const {
  std::vector<std::string> sources;
  const auto page = std::ranges::find(data_.page_hashes, html_key, &PageHashes::page);
  if (page != data_.page_hashes.end()) sources.assign(page->sources.begin(), page->sources.end());
  sources.insert(sources.end(), data_.global_hashes.begin(), data_.global_hashes.end());
  return sources;
}

}  // namespace manifest
