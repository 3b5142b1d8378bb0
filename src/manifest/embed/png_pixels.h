// Decoding a PNG file into RGBA pixels (libpng), for the default window icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace embed {

struct Pixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, not premultiplied
};

std::optional<Pixels> read_png_rgba(const std::filesystem::path& file);

}  // namespace embed
