#pragma once
// A tray icon's menu as com.canonical.dbusmenu serves it, on GVariants alone
// (no bus, no GTK): item 0 is the root and items 1..n are the menu's items in
// order. The menu never changes once made, so its layout has one revision.
#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/core/types.h"

namespace zun::host::gtk {

// dbusmenu labels mark a mnemonic with "_"; our texts are plain, so each
// underscore is doubled to show as itself.
[[nodiscard]] std::string dbus_menu_label(std::string_view text);

class DbusMenu {
 public:
  struct Answer {
    GVariant* reply = nullptr;          // the reply's parameters (floating), unless `error`
    std::string error;                  // why the call was refused (an invalid-arguments error)
    std::vector<std::string> clicked;   // ids of the enabled items the call clicked
  };

  explicit DbusMenu(std::vector<MenuItemSpec> items) : items_(std::move(items)) {}

  // One method call of com.canonical.dbusmenu, by name, with its parameters.
  [[nodiscard]] Answer answer(std::string_view method, GVariant* parameters) const;

 private:
  [[nodiscard]] bool has_item(int id) const { return id >= 0 && static_cast<std::size_t>(id) <= items_.size(); }
  // The item's properties that differ from dbusmenu's defaults, among `names` (all when empty).
  [[nodiscard]] GVariant* properties(int id, const char* const* names) const;
  [[nodiscard]] GVariant* layout(int id, int depth, const char* const* names) const;

  std::vector<MenuItemSpec> items_;
};

}  // namespace zun::host::gtk
