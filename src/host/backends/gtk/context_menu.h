#pragma once
// The page's context menu offers only what does something here.
#include <webkit2/webkit2.h>

namespace zun::host::gtk {

// Takes out the items that would open a window ("Open Link in New Window" and
// its kin, the inspector): the program has one window and opens no other.
void remove_window_opening_items(WebKitContextMenu* menu);

}  // namespace zun::host::gtk
