#include "host/backends/gtk/context_menu.h"

#include <algorithm>
#include <array>

namespace zun::host::gtk {

namespace {

// With developer extras off the engine leaves the inspector out already; it
// is in the list all the same so that no setting can bring it back.
constexpr std::array<WebKitContextMenuAction, 6> window_opening_actions = {
    WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,       WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW};

}  // namespace

void remove_window_opening_items(WebKitContextMenu* menu) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* node = items; node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    if (std::ranges::find(window_opening_actions, webkit_context_menu_item_get_stock_action(item)) !=
        window_opening_actions.end())
      webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
}

}  // namespace zun::host::gtk
