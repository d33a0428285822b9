#pragma once
// A tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem) on the
// session bus, its menu beside it as com.canonical.dbusmenu (dbus_menu.h),
// registered with the desktop's org.kde.StatusNotifierWatcher whenever one
// appears, again after a restart. No GTK here: the owner is told whether a
// host shows the item, and may show the icon some other way while none does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/types.h"

namespace zun::host::gtk {

// UI thread.
class StatusNotifierItem {
 public:
  using OnClicked = std::function<void(const std::string& item_id)>;
  // Called at each change of whether a host shows the item, first once the
  // watcher or its absence is known (from the main loop, never from the
  // constructor). Without a session bus it is told false.
  using OnHosted = std::function<void(bool hosted)>;

  // Asked each time a host reads the icon: a theme icon name or an image
  // file's absolute path, which hosts take alike as the icon's name.
  using IconName = std::function<std::string()>;

  // `id` is a valid tray id (tray.h).
  StatusNotifierItem(const std::string& id, std::vector<MenuItemSpec> menu, std::string title, IconName icon,
                     OnClicked on_clicked, OnHosted on_hosted);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The title is the item's tooltip as well.
  void set_title(std::string title);
  // Tells hosts to read the icon again.
  void icon_changed();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zun::host::gtk
