// The generated C++ sources: the page-file table and the default window icon.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "page_source.h"
#include "png_pixels.h"

namespace embed {

struct PageTableSource {
  std::string text;
  std::size_t plain_bytes = 0, stored_bytes = 0;
};

// The file the encoder failed on: there is no table without it.
struct UncompressedFile {
  std::string key;
};

// Defines `manifest::PageTableData manifest::<function>()` over the compressed files; one
// script-hash source per ".js" file, in key order.
std::variant<PageTableSource, UncompressedFile> page_table_source(
    const std::vector<PageFile>& files, std::string_view function);

// Defines `std::span<const std::uint8_t, N> manifest::<function>()` over the icon's pixels.
std::string icon_source(const Pixels& pixels, std::string_view function);

}  // namespace embed
