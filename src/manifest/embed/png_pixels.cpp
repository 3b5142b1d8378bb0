#include "png_pixels.h"

#include <png.h>

#include <memory>

namespace embed {
namespace {

struct ImageFree {
  void operator()(png_image* image) const { png_image_free(image); }
};

}  // namespace

std::optional<Pixels> read_png_rgba(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::unique_ptr<png_image, ImageFree> guard(&image);
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Pixels pixels{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
  return pixels;
}

}  // namespace embed
