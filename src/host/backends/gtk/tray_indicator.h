#pragma once
// The tray icon's indicator: a StatusNotifierItem where the panel hosts them,
// else, on X11, a GtkStatusIcon in the desktop's XEMBED system tray.
//
// The status icon is the program's own, not libayatana-appindicator's: the
// library's renames its tray icon after GTK has realized it, which makes GTK
// unrealize and show it again and print a Gdk-CRITICAL about toplevel updates
// at every start; it also never shows the indicator's title, the unread count,
// as the icon's tooltip. Ours shows the indicator's icon, its title as title and
// tooltip, its menu on either click, and hides while the indicator is passive.
#include <libayatana-appindicator/app-indicator.h>

namespace zun::host::gtk {

// A new indicator of the application-status category (a reference the caller owns).
// `icon` is a theme icon name or an image file's path.
[[nodiscard]] AppIndicator* new_tray_indicator(const char* id, const char* icon);

}  // namespace zun::host::gtk
