#pragma once
// One window with its web view: the window settings applied, every navigation
// and new-window request put to the host with where it happens, page loads and
// failed loads reported (the engine's error page never shows), a crashed
// content process and the pages' permission requests reported, page zoom by
// keyboard, wheel and pinch, and no developer tools.
// The browser's keys and buttons: find (find_bar.h), print (page_print.h),
// reload, back and forward, which meet the host like every navigation; the
// link under the pointer shows in the link status (link_status.h).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/core/backend.h"
#include "host/backends/gtk/find_bar.h"
#include "host/backends/gtk/link_status.h"
#include "host/backends/gtk/frame_origins.h"
#include "host/backends/gtk/navigation_holds.h"

namespace zun::host::gtk {

class BrowserWindow {
 public:
  // on_destroyed runs once the window is gone, after the Destroyed event.
  BrowserWindow(const WindowSettings& settings, WebKitWebContext* context, const std::vector<std::string>& scripts,
                BackendEvents& events, std::function<void()> on_destroyed);
  // Destroys the window if it still exists, without reporting it: by then the
  // receiver of the events may be gone.
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] GtkWindow* window() const { return window_; }
  [[nodiscard]] WebKitWebView* view() const { return view_; }

  // The backend's own loads of the page: top-level navigations by construction.
  void load(const std::string& url);
  void reload(bool bypass_cache = false);
  // Back (or forward) one page of the history, when there is one.
  void go_through_history(bool back);
  // Into full screen, or out of it when the window is already there.
  void toggle_fullscreen();

 private:
  void build_window(const WindowSettings& settings);
  void build_view(const WindowSettings& settings, WebKitWebContext* context, const std::vector<std::string>& scripts);
  void connect_signals();

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  void decide_navigation(WebKitNavigationPolicyDecision* decision);
  [[nodiscard]] bool decide_response(WebKitResponsePolicyDecision* decision);
  void save_page_made(WebKitPolicyDecision* decision, const std::string& url);
  [[nodiscard]] std::optional<NavigationKind> known_kind(WebKitURIRequest* request, const std::string& url);
  [[nodiscard]] bool hold(const std::string& url);
  void settle_hold(const std::string& url, bool top_level);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer self);
  void report_load(PageLoadPhase phase);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  [[nodiscard]] bool browser_key(const GdkEventKey& key);
  [[nodiscard]] bool zoom_key(const GdkEventKey& key);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll*, gpointer self);
  static gboolean on_pinch_blocked(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_change(GtkWidget*, GdkEventFocus*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  void zoom_by(int steps);
  FindBar& find_bar();

  std::string label_;
  BackendEvents& events_;
  std::function<void()> on_destroyed_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;
  GtkWidget* column_ = nullptr;  // the window's child: the find bar above the page
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<LinkStatus> link_status_;
  bool zoom_ = false;
  double wheel_delta_ = 0;  // smooth scrolling sums up to whole zoom steps
  NavigationHolds holds_;
  FrameOrigins origins_;  // who may have asked for a permission
};

}  // namespace zun::host::gtk
