/*
 * Tests composite_overlay, which draws a badge onto a square RGBA icon. The badge is scaled to
 * half the icon's side, placed in the icon's bottom-right quarter and blended over it by alpha,
 * and any image whose pixel buffer does not match its size gives no result. Small helpers build
 * single-colour squares and a 16×16 red disc, and read back one pixel.
 */
#include "host/backends/gtk/overlay.h"

#include <gtest/gtest.h>

namespace zun::host::gtk {
namespace {

// Pixels are appended row by row as four bytes r, g, b, a, so the buffer ends up side×side×4 bytes
// long.
RgbaImage filled(uint32_t side, Rgba colour) {
  RgbaImage image{side, side, {}};
  for (uint32_t i = 0; i < side * side; ++i) image.pixels.insert(image.pixels.end(), {colour.r, colour.g, colour.b, colour.a});
  return image;
}

// The unread disc: opaque red inside radius 7 around (8, 8), transparent elsewhere.
RgbaImage disc() {
  // 16×16×4 gives 1024 bytes, all zero, so every pixel outside the disc is fully transparent
  // black.
  RgbaImage image{16, 16, std::vector<uint8_t>(1024, 0)};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 49) {
        // Pixel (x, y) starts at byte (y×16+x)×4; the centre (8, 8) starts at byte 544.
        uint8_t* p = &image.pixels[(y * 16 + x) * 4];
        p[0] = 184, p[1] = 32, p[2] = 37, p[3] = 255;
      }
  return image;
}

Rgba at(const RgbaImage& image, uint32_t x, uint32_t y) {
  // Same row-major, four-bytes-per-pixel layout as the builders, for any width.
  const uint8_t* p = &image.pixels[(y * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba red{184, 32, 37, 255};

TEST(Overlay, DiscSitsInTheBottomRightQuarterAtHalfTheIconsSize) {
  for (uint32_t side : {32u, 64u, 48u}) {
    std::optional<RgbaImage> drawn = composite_overlay(filled(side, blue), disc());
    ASSERT_TRUE(drawn) << side;
    ASSERT_EQ(drawn->width, side);
    ASSERT_EQ(drawn->height, side);
    // For side 48: half is 24 and centre is 36, the middle of the quarter spanning 24..47, where
    // the scaled disc is opaque.
    const uint32_t half = side / 2, centre = half + half / 2;
    EXPECT_EQ(at(*drawn, centre, centre), red) << side;
    EXPECT_EQ(at(*drawn, half / 2, half / 2), blue) << "top-left untouched, " << side;
    EXPECT_EQ(at(*drawn, centre, half / 2), blue) << "top-right untouched, " << side;
    // Pixel (half, half) is the badge's top-left corner, which maps to the disc's (0, 0), at
    // squared distance 128 from its centre, well outside 49.
    EXPECT_EQ(at(*drawn, half, half), blue) << "the disc's transparent corner shows the icon, " << side;
    EXPECT_EQ(at(*drawn, side - 1, side - 1), blue) << side;
  }
}

TEST(Overlay, AlphaIsComposedNotCopied) {
  // Half-transparent white over an empty icon keeps its colour and alpha.
  RgbaImage glass = filled(8, {255, 255, 255, 128});
  // On a 16-pixel icon the 8-pixel badge covers 8..15, so (12, 12) lies inside it; on a fully
  // transparent icon the badge's own colour and alpha must come through unchanged.
  std::optional<RgbaImage> on_empty = composite_overlay(filled(16, {0, 0, 0, 0}), glass);
  ASSERT_TRUE(on_empty);
  EXPECT_EQ(at(*on_empty, 12, 12), (Rgba{255, 255, 255, 128}));
  // Over opaque blue it blends and stays opaque.
  std::optional<RgbaImage> on_blue = composite_overlay(filled(16, blue), glass);
  ASSERT_TRUE(on_blue);
  // Blending alpha 128 over opaque blue: red and green are about 255×128/255 = 128, blue stays
  // 255, and alpha is 128 + 255×(1 − 128/255) = 255.
  EXPECT_EQ(at(*on_blue, 12, 12), (Rgba{128, 128, 255, 255}));
}

TEST(Overlay, MalformedImagesAreRefused) {
  // One byte short of the 1024 that 16×16×4 needs, so the image is refused both as badge and as
  // icon.
  RgbaImage short_buffer{16, 16, std::vector<uint8_t>(1023, 0)};
  EXPECT_FALSE(composite_overlay(filled(32, blue), short_buffer));
  EXPECT_FALSE(composite_overlay(short_buffer, disc()));
  // A default RgbaImage has no size and no pixels, and is refused as well.
  EXPECT_FALSE(composite_overlay(RgbaImage{}, disc()));
  // At side 1, half the side is 0 in integer arithmetic; the call must still give an image rather
  // than refuse the icon.
  EXPECT_TRUE(composite_overlay(filled(1, blue), disc())) << "a tiny icon still takes a one-pixel badge";
}

}  // namespace
}  // namespace zun::host::gtk
