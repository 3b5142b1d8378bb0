// The Brotli encoder of a test build of sparvel-embed: it fails on every input that holds the
// marker, as the real one does when it runs out of memory, and hands any other input back as it
// is. A run that meets the marker writes nothing, so those bytes are never stored.
#include <brotli/encode.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kMarker = "brotli-fails-here";

}  // namespace

size_t BrotliEncoderMaxCompressedSize(size_t input_size) {
  return input_size;
}

BROTLI_BOOL BrotliEncoderCompress(int, int, BrotliEncoderMode, size_t input_size,
                                  const uint8_t input_buffer[], size_t* encoded_size,
                                  uint8_t encoded_buffer[]) {
  const std::string_view input(reinterpret_cast<const char*>(input_buffer), input_size);
  if (input.find(kMarker) != std::string_view::npos || *encoded_size < input_size) {
    return BROTLI_FALSE;
  }
  std::copy_n(input_buffer, input_size, encoded_buffer);
  *encoded_size = input_size;
  return BROTLI_TRUE;
}
