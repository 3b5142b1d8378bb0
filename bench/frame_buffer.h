// Xvfb's screen as the file -fbdir maps it: an XWD header (big-endian fields), a colour map, then
// the pixels in the server's own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bench {

class FrameBuffer {
 public:
  static std::optional<FrameBuffer> open(const std::string& path);
  FrameBuffer(FrameBuffer&& other) noexcept;
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  FrameBuffer& operator=(FrameBuffer&&) = delete;
  ~FrameBuffer();

  // Pixels whose red, green and blue (0xRRGGBB) are one of colours, counted up to limit.
  std::size_t count_pixels(std::span<const std::uint32_t> colours, std::size_t limit) const;

 private:
  FrameBuffer() = default;
  const std::uint8_t* map_ = nullptr;
  std::size_t map_bytes_ = 0;
  std::size_t pixels_offset_ = 0;
  std::size_t width_ = 0, height_ = 0, bytes_per_line_ = 0;
};

}  // namespace bench
