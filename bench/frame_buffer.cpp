#include "frame_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bench {
namespace {

// Field numbers of the XWD header, each a 32-bit big-endian word.
enum XwdField {
  kHeaderSize = 0,
  kWidth = 4,
  kHeight = 5,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kColours = 19,
  kFieldCount = 25
};
constexpr std::size_t kColourEntryBytes = 12;

std::uint32_t field(const std::uint8_t* header, int index) {
  const std::uint8_t* at = header + 4 * index;
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         at[3];
}

}  // namespace

std::optional<FrameBuffer> FrameBuffer::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path.c_str());
    return std::nullopt;
  }
  struct stat info {};
  ::fstat(fd, &info);
  const auto bytes = static_cast<std::size_t>(info.st_size);
  void* map =
      bytes > 4 * kFieldCount ? ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (map == MAP_FAILED) return std::nullopt;
  FrameBuffer screen;
  screen.map_ = static_cast<const std::uint8_t*>(map);
  screen.map_bytes_ = bytes;
  screen.width_ = field(screen.map_, kWidth);
  screen.height_ = field(screen.map_, kHeight);
  screen.bytes_per_line_ = field(screen.map_, kBytesPerLine);
  screen.pixels_offset_ =
      field(screen.map_, kHeaderSize) + field(screen.map_, kColours) * kColourEntryBytes;
  const bool fits = screen.pixels_offset_ + screen.height_ * screen.bytes_per_line_ <= bytes;
  if (field(screen.map_, kBitsPerPixel) != 32 || !fits) {
    std::fprintf(stderr, "%s: not a 32-bit XWD frame buffer\n", path.c_str());
    return std::nullopt;
  }
  return screen;
}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      map_bytes_(other.map_bytes_),
      pixels_offset_(other.pixels_offset_),
      width_(other.width_),
      height_(other.height_),
      bytes_per_line_(other.bytes_per_line_) {}

FrameBuffer::~FrameBuffer() {
  if (map_ != nullptr) ::munmap(const_cast<std::uint8_t*>(map_), map_bytes_);
}

std::size_t FrameBuffer::count_pixels(std::span<const std::uint32_t> colours,
                                      std::size_t limit) const {
  std::size_t found = 0;
  for (std::size_t y = 0; y < height_; ++y) {
    const std::uint8_t* row = map_ + pixels_offset_ + y * bytes_per_line_;
    for (std::size_t x = 0; x < width_; ++x) {
      // Little-endian 0x00RRGGBB: blue first.
      const std::uint8_t* pixel = row + 4 * x;
      const std::uint32_t value =
          (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
      if (std::ranges::find(colours, value) != colours.end() && ++found >= limit) return found;
    }
  }
  return found;
}

}  // namespace bench
