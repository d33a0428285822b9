#pragma once
// The window's find bar, a search bar above the page (never over it): typing
// searches the page as one types, case-insensitive and wrapping; Enter and F3
// go to the next match, Shift with either to the previous one; the bar counts
// the matches ("N of M", "No results"); Escape closes it, clears the
// highlight and gives the page its focus back. The engine's find controller
// does the searching.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/backends/gtk/find_text.h"
#include "host/backends/gtk/gobject_ptr.h"

namespace zun::host::gtk {

class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The search bar, for the window to place above the page.
  [[nodiscard]] GtkWidget* widget() const { return bar_.get(); }
  // Shows the bar with its text selected, ready to type over.
  void open();
  // The next (or previous) match; opens the bar when it is closed.
  void step(bool backwards);

 private:
  static void on_search_changed(GtkSearchEntry*, gpointer self);
  static void on_activate(GtkEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey*, gpointer self);
  static void on_stop(GtkSearchEntry*, gpointer self);
  static void on_mode_changed(GObject*, GParamSpec*, gpointer self);
  static void on_counted(WebKitFindController*, guint count, gpointer self);
  static void on_failed(WebKitFindController*, gpointer self);
  void search();
  void show_status();

  // Each object with a handler of ours is held until the handlers are gone:
  // the window may be destroyed before this bar or after it.
  WebKitWebView* view_;
  GObjectPtr<WebKitFindController> finder_;  // the view's own
  GObjectPtr<GtkWidget> bar_;
  GObjectPtr<GtkWidget> entry_;
  GtkWidget* status_ = nullptr;
  bool searching_ = false;
  unsigned current_ = 0;  // 1-based, counted from where the search began
  unsigned total_ = 0;
};

}  // namespace zun::host::gtk
