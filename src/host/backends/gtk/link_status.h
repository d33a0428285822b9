#pragma once
// The link status: while the pointer is on a link, its address shows as plain
// text in a small label at the page's bottom-left corner, as browsers show
// it, and goes when the pointer leaves the link. The label lies over the page
// but never takes input: clicks and the pointer go through to the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/backends/gtk/gobject_ptr.h"

namespace zun::host::gtk {

class LinkStatus {
 public:
  // Puts the view into an overlay that also holds the label.
  explicit LinkStatus(WebKitWebView* view);
  ~LinkStatus();
  LinkStatus(const LinkStatus&) = delete;
  LinkStatus& operator=(const LinkStatus&) = delete;

  // The overlay, for the window to place where the view goes.
  [[nodiscard]] GtkWidget* widget() const { return overlay_; }

 private:
  static void on_target_changed(WebKitWebView*, WebKitHitTestResult* hit, guint modifiers, gpointer self);

  GObjectPtr<WebKitWebView> view_;  // held until our handler is gone
  GtkWidget* overlay_ = nullptr;
  GtkWidget* label_ = nullptr;
};

}  // namespace zun::host::gtk
