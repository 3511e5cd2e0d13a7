/*
 * Loads the built-in window icon once and checks its size and five sampled pixels. The size
 * assertions come first because they end the test before the pixel lookups, which index the buffer
 * without a bounds check.
 */
#include "context/window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kavri {
namespace {

// The icon as the shell gets it: the packaging icon's mark, straight RGBA, rows top to bottom.
TEST(LoadDefaultWindowIcon, DecodesThe32PixelMarkToRgba) {
  const std::optional<IconImage> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->width, 32u);
  ASSERT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->pixels.size(), 32u * 32u * 4u);

  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    // Rows follow one another without padding, four bytes a pixel, so pixel (3, 16) starts at byte
    // (16 * 32 + 3) * 4 = 2060.
    const std::uint8_t* p = &icon->pixels[(std::size_t{y} * icon->width + x) * 4];
    return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  using Rgba = std::array<std::uint8_t, 4>;
  EXPECT_EQ(pixel(0, 0), (Rgba{0, 0, 0, 0})) << "rounded corner";
  EXPECT_EQ(pixel(31, 31), (Rgba{0, 0, 0, 0})) << "rounded corner";
  EXPECT_EQ(pixel(3, 16), (Rgba{0x0e, 0x6b, 0x52, 0xff})) << "brand green";
  EXPECT_EQ(pixel(16, 2), (Rgba{0x0e, 0x6b, 0x52, 0xff})) << "brand green above the letter";
  EXPECT_EQ(pixel(12, 16), (Rgba{0xff, 0xff, 0xff, 0xff})) << "the letter's stem";
}

}  // namespace
}  // namespace kavri
