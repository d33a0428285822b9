#pragma once
// make_rgba_image: raw RGBA bytes as an icon image the tray and taskbar accept.
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/result.h"
#include "host/core/types.h"

namespace zun::host {

// The bytes must be exactly width * height * 4, rows top to bottom.
[[nodiscard]] inline Result<RgbaImage> make_rgba_image(std::vector<uint8_t> pixels, uint32_t width,
                                                       uint32_t height) {
  if (width == 0 || height == 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4)
    return fail("image bytes do not match a " + std::to_string(width) + "x" + std::to_string(height) +
                " RGBA image");
  return RgbaImage{width, height, std::move(pixels)};
}

}  // namespace zun::host
