#pragma once
// Conversions between the host's RGBA images and GdkPixbuf (no display needed).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "host/backends/gtk/gobject_ptr.h"
#include "host/backends/gtk/native_handles.h"
#include "host/core/types.h"

namespace zun::host::gtk {

// Width and height above zero and exactly four bytes per pixel.
[[nodiscard]] bool is_well_formed(const RgbaImage& image);
// nullopt-like empty ref when the image is not well formed.
[[nodiscard]] GObjectPtr<GdkPixbuf> pixbuf_from_image(const RgbaImage& image);
// Any 8-bit RGB(A) pixbuf; pixels without alpha become opaque.
[[nodiscard]] std::optional<RgbaImage> image_from_pixbuf(GdkPixbuf* pixbuf);

}  // namespace zun::host::gtk
