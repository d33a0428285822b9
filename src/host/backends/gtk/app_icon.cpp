#include "host/backends/gtk/app_icon.h"

#include <cstring>
#include <string_view>

#include "gtk_embedded.h"

namespace zun::host::gtk {
namespace {

constexpr std::string_view icon_name = "icons/128x128.png";

std::optional<std::string_view> embedded_icon() {
  for (const auto& file : embedded::gtk_embedded)
    if (file.name == icon_name) return file.bytes;
  return std::nullopt;
}

}  // namespace

GObjectPtr<GdkPixbuf> app_icon_pixbuf(int width, int height) {
  auto png = embedded_icon();
  if (!png || width <= 0 || height <= 0) return {};
  // A loader told the format sniffs nothing: sniffing reads the MIME database
  // into memory (some 150 KiB of every run) to learn that a PNG is a PNG.
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return {};
  gdk_pixbuf_loader_set_size(loader.get(), width, height);
  // A failed write closes the loader itself.
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr))
    return {};
  return GObjectPtr<GdkPixbuf>::share(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

std::optional<RgbaImage> app_icon_rgba(int width, int height) {
  GObjectPtr<GdkPixbuf> decoded = app_icon_pixbuf(width, height);
  if (!decoded) return std::nullopt;
  // Four channels of eight bits, whatever the PNG held.
  GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded.get(), FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) return std::nullopt;

  RgbaImage image;
  image.width = static_cast<uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  image.pixels.resize(row_bytes * image.height);
  for (std::size_t row = 0; row < image.height; ++row)
    std::memcpy(image.pixels.data() + row * row_bytes, pixels + row * stride, row_bytes);
  return image;
}

}  // namespace zun::host::gtk
