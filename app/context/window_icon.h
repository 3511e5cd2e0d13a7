// The default window icon, for windows that set none of their own. Each platform loads it its own way.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kavri {

// Pixels of 4 bytes in the order red, green, blue, alpha (not premultiplied), rows top to bottom;
// pixels.size() == width * height * 4.
struct IconImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Absent when the icon cannot be loaded; the program then goes on without one.
std::optional<IconImage> load_default_window_icon();

}  // namespace kavri
