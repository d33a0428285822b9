#pragma once
// Tray icons as StatusNotifierItems (status_notifier.h) where the panel hosts
// them, else, on X11, in an XEMBED system tray (xembed_status_icon.h). The
// title is what panels show as the icon's tooltip; many panels show no tooltip,
// so the unread state is drawn into the icon as well.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/result.h"
#include "host/core/types.h"

namespace zun::host::gtk {

class Tray {
 public:
  using OnMenu = std::function<void(const std::string& tray_id, const std::string& item_id)>;
  explicit Tray(OnMenu on_menu);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  Status check_item(const MenuItemSpec& item);
  Status check_menu(const std::vector<MenuItemSpec>& items);
  // UI thread, GTK initialised.
  Status create_icon(const TrayIconSpec& spec);
  Status set_title(const std::string& tray_id, const std::string& text);
  // Draws the overlay (the unread dot) onto every icon, as onto the window's
  // icon; nullptr gives the icons back their plain image.
  void set_overlay(const RgbaImage* overlay);

 private:
  struct Icon;
  OnMenu on_menu_;
  std::map<std::string, std::unique_ptr<Icon>> icons_;
};

// A tray id also names the icon's bus object and its icon file.
[[nodiscard]] bool is_valid_tray_id(std::string_view id);

}  // namespace zun::host::gtk
