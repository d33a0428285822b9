// The window chrome's decisions that need no display: what the find bar says
// and which colour preference wins.
#include <gtest/gtest.h>

#include "host/backends/gtk/color_scheme.h"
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

}  // namespace
}  // namespace zun::host::gtk
