#pragma once
// Tray icons as StatusNotifierItems (libayatana-appindicator3), or in an XEMBED
// system tray (tray_indicator.h). The indicator's title is what panels show as
// its tooltip; many panels show no tooltip, so the unread state is drawn into
// the icon as well.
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

// A tray id also names the indicator's bus object and its icon file.
[[nodiscard]] bool is_valid_tray_id(std::string_view id);

}  // namespace zun::host::gtk
