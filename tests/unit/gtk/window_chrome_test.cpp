// The window chrome's decisions that need no display: what the find bar says,
// which colour preference wins and what the context menu offers.
#include <gtest/gtest.h>

#include <vector>

#include "host/backends/gtk/color_scheme.h"
#include "host/backends/gtk/context_menu.h"
#include "host/backends/gtk/find_text.h"

namespace zun::host::gtk {
namespace {

TEST(FindStatus, CountsTheMatchesOrSaysThereAreNone) {
  const struct {
    bool searching;
    unsigned current, total;
    std::string text;
  } cases[] = {
      {false, 0, 0, ""},
      {false, 2, 5, ""},  // a cleared search shows nothing, whatever was counted
      {true, 0, 0, "No results"},
      {true, 1, 1, "1 of 1"},
      {true, 3, 12, "3 of 12"},
      {true, 10000, 10000, "10000 of 10000"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.text);
    EXPECT_EQ(find_status_text(item.searching, item.current, item.total), item.text);
  }
}

TEST(ColorPreference, ThePortalDecidesWhenItStatesAPreferenceElseTheTheme) {
  const struct {
    std::optional<std::uint32_t> portal;
    bool theme_dark;
    bool dark;
  } cases[] = {
      {1, false, true},  {1, true, true},                   // prefer dark
      {2, false, false}, {2, true, false},                  // prefer light
      {0, false, false}, {0, true, true},                   // no preference: the theme's
      {std::nullopt, false, false}, {std::nullopt, true, true},  // no portal
      {7, true, true},   {7, false, false},                 // an unknown value counts as none
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(::testing::Message() << (item.portal ? std::to_string(*item.portal) : "none") << " "
                                      << item.theme_dark);
    EXPECT_EQ(prefers_dark(item.portal, item.theme_dark), item.dark);
  }
}

TEST(ContextMenu, OffersNothingThatWouldOpenAWindow) {
  // A link's, an image's and a frame's items as the engine makes them, and one of our own.
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (WebKitContextMenuAction action :
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT})
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  GSimpleAction* own = g_simple_action_new("own", nullptr);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(own), "Own", nullptr));
  g_object_unref(own);

  remove_window_opening_items(menu);
  std::vector<WebKitContextMenuAction> left;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next)
    left.push_back(webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(node->data)));
  EXPECT_EQ(left, (std::vector<WebKitContextMenuAction>{
                      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
                      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM}));
  g_object_unref(menu);
}

}  // namespace
}  // namespace zun::host::gtk
