#pragma once
// The application icon compiled into the program (icons/128x128.png), decoded
// and scaled by gdk-pixbuf.
#include <optional>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "host/backends/gtk/gobject_ptr.h"
#include "host/core/types.h"

namespace zun::host::gtk {

// Empty when the program carries no icon or it does not decode.
[[nodiscard]] GObjectPtr<GdkPixbuf> app_icon_pixbuf(int width, int height);
[[nodiscard]] std::optional<RgbaImage> app_icon_rgba(int width, int height);

}  // namespace zun::host::gtk
