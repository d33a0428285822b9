#pragma once
// A tray icon in the desktop's XEMBED system tray, for X11 desktops whose panel
// hosts no StatusNotifierItem: a GtkStatusIcon with the icon, the title as its
// title and tooltip, and the menu (a GtkMenu of the same items) on either click.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/types.h"

typedef struct _GtkStatusIcon GtkStatusIcon;
typedef struct _GtkWidget GtkWidget;

namespace zun::host::gtk {

// UI thread, GTK initialised.
class XembedStatusIcon {
 public:
  using OnClicked = std::function<void(const std::string& item_id)>;

  // nullptr where the display is not X11's: Wayland has no XEMBED tray, and
  // there GTK makes a status icon with no window that warns at every image.
  [[nodiscard]] static std::unique_ptr<XembedStatusIcon> create(const std::vector<MenuItemSpec>& menu,
                                                                OnClicked on_clicked);
  ~XembedStatusIcon();
  XembedStatusIcon(const XembedStatusIcon&) = delete;
  XembedStatusIcon& operator=(const XembedStatusIcon&) = delete;

  void set_image(GdkPixbuf* image);
  void set_icon_name(const char* icon_name);
  void set_title(const std::string& title);

 private:
  XembedStatusIcon(const std::vector<MenuItemSpec>& menu, OnClicked on_clicked);
  static void on_item_activated(GtkWidget* item, gpointer self);
  static void on_click(GtkStatusIcon* icon, gpointer self);
  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self);

  OnClicked on_clicked_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;  // owned through a sunk floating reference
};

}  // namespace zun::host::gtk
