#pragma once
// The taskbar overlay on Linux: desktops show the window's icon on its taskbar
// button, so the overlay is drawn into that icon.
#include <optional>

#include "host/core/types.h"

typedef struct _GtkWindow GtkWindow;

namespace zun::host::gtk {

// The overlay scaled to half the icon's shorter side and drawn over the
// bottom-right corner of `icon` ("over" with straight alpha). nullopt when
// either image is not well formed.
[[nodiscard]] std::optional<RgbaImage> composite_overlay(const RgbaImage& icon, const RgbaImage& overlay);

// Sets the window's icons to its plain icons with the overlay drawn in; the
// plain icons are remembered on the window the first time. nullptr, or an
// overlay that is not well formed, puts the plain icons back.
void apply_window_overlay(GtkWindow* window, const RgbaImage* overlay);

}  // namespace zun::host::gtk
