// The default window icon: the pixels of icons/32x32.png, decoded by the build (sparvel-embed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace manifest {

inline constexpr std::uint32_t kDefaultIconSize = 32;
inline constexpr std::size_t kDefaultIconBytes = kDefaultIconSize * kDefaultIconSize * 4;

// RGBA, rows top to bottom.
std::span<const std::uint8_t, kDefaultIconBytes> default_icon_rgba();

}  // namespace manifest
