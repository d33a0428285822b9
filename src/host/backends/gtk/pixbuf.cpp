/*
 * Converts between the host's tightly packed 8-bit RGBA images and GdkPixbufs. Rows are copied one
 * at a time because a pixbuf's rowstride may pad each row.
 */
#include "host/backends/gtk/pixbuf.h"

#include <cstring>

namespace zun::host::gtk {

// The 4096 cap keeps width × height × 4 at or below 64 MiB, and the size check guarantees the row
// copies stay inside pixels.
bool is_well_formed(const RgbaImage& image) {
  return image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096 &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

GObjectPtr<GdkPixbuf> pixbuf_from_image(const RgbaImage& image) {
  if (!is_well_formed(image)) return {};
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                              static_cast<int>(image.height)));
  // gdk_pixbuf_new returns null when it cannot allocate.
  if (!pixbuf) return {};
  // Each row is copied at the pixbuf's own stride; only row_bytes per row are written, and the
  // padding is left untouched.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf.get());
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(rows + static_cast<std::size_t>(y) * stride, image.pixels.data() + y * row_bytes, row_bytes);
  return pixbuf;
}

std::optional<RgbaImage> image_from_pixbuf(GdkPixbuf* pixbuf) {
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
    return std::nullopt;
  // Only 3-channel RGB or 4-channel RGBA layouts pass; anything else gives nullopt.
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (channels != (alpha ? 4 : 3)) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf));
  image.height = static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf));
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  // Read-only access is enough, since the pixels are only copied out.
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  for (uint32_t y = 0; y < image.height; ++y) {
    const guchar* pixel = rows + static_cast<std::size_t>(y) * stride;
    for (uint32_t x = 0; x < image.width; ++x, pixel += channels) {
      image.pixels.insert(image.pixels.end(), pixel, pixel + 3);
      // Pixbufs without alpha are widened to opaque pixels.
      image.pixels.push_back(alpha ? pixel[3] : 255);
    }
  }
  return image;
}

}  // namespace zun::host::gtk
