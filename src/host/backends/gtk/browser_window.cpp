#include "host/backends/gtk/browser_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>

#include "host/backends/gtk/context_menu.h"
#include "host/backends/gtk/gobject_ptr.h"
#include "host/backends/gtk/load_failure.h"
#include "host/backends/gtk/page_print.h"
#include "host/backends/gtk/web_context.h"
#include "host/backends/gtk/web_process_messages.h"

namespace zun::host::gtk {
namespace {

// The mouse's back and forward buttons, as X and Wayland number them.
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

// The zoom levels a browser user knows; keyboard and wheel step along them.
constexpr std::array<double, 15> zoom_levels = {0.3, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};

double next_zoom_level(double current, int steps) {
  // The nearest level to where we are, then `steps` along the ladder.
  auto nearest = std::min_element(zoom_levels.begin(), zoom_levels.end(), [current](double a, double b) {
    return std::abs(a - current) < std::abs(b - current);
  });
  auto index = std::clamp<std::ptrdiff_t>(nearest - zoom_levels.begin() + steps, 0,
                                          static_cast<std::ptrdiff_t>(zoom_levels.size()) - 1);
  return zoom_levels[static_cast<std::size_t>(index)];
}

GdkRGBA to_gdk(const Rgba& colour) {
  return GdkRGBA{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0};
}

void paint_window_background(GtkWidget* window, const Rgba& colour) {
  char css[96];
  g_snprintf(css, sizeof css, "window { background-color: rgba(%u, %u, %u, %.3f); }", colour.r, colour.g, colour.b,
             colour.a / 255.0);
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

WebKitUserContentManager* content_with(const std::vector<std::string>& scripts) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  return content;
}

// A link of the page to a document it made itself (blob:, data:) is saved,
// never shown: that is what such a link's download attribute asks for, and
// no page of that kind may be in the window.
bool is_page_made_link(WebKitNavigationAction* action, std::string_view url) {
  return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
         (url.starts_with("blob:") || url.starts_with("data:"));
}

}  // namespace

BrowserWindow::BrowserWindow(const WindowSettings& settings, WebKitWebContext* context,
                             const std::vector<std::string>& scripts, BackendEvents& events,
                             std::function<void()> on_destroyed)
    : label_(settings.label), events_(events), on_destroyed_(std::move(on_destroyed)), zoom_(settings.zoom_hotkeys) {
  build_window(settings);
  build_view(settings, context, scripts);
  connect_signals();
  gtk_widget_show_all(GTK_WIDGET(window_));
  load(settings.url);
}

BrowserWindow::~BrowserWindow() {
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void BrowserWindow::load(const std::string& url) {
  holds_.expect_own_load(url);
  webkit_web_view_load_uri(view_, url.c_str());
}

void BrowserWindow::reload(bool bypass_cache) {
  if (const char* uri = webkit_web_view_get_uri(view_)) holds_.expect_own_load(uri);
  if (bypass_cache) webkit_web_view_reload_bypass_cache(view_);
  else webkit_web_view_reload(view_);
}

// A page of the history loads in the page: the host decides on it as on any
// top-level navigation (an item that turns out to be a frame's is asked as
// any navigation whose frame is unknown).
void BrowserWindow::go_through_history(bool back) {
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view_);
  WebKitBackForwardListItem* item =
      back ? webkit_back_forward_list_get_back_item(history) : webkit_back_forward_list_get_forward_item(history);
  if (!item) return;
  if (const char* uri = webkit_back_forward_list_item_get_uri(item)) holds_.expect_own_load(uri);
  if (back) webkit_web_view_go_back(view_);
  else webkit_web_view_go_forward(view_);
}

void BrowserWindow::toggle_fullscreen() {
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window_));
  if (shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN))
    gtk_window_unfullscreen(window_);
  else
    gtk_window_fullscreen(window_);
}

void BrowserWindow::build_window(const WindowSettings& settings) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  if (settings.min_width > 0 || settings.min_height > 0) {
    GdkGeometry limits{};
    limits.min_width = settings.min_width;
    limits.min_height = settings.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  }
  if (settings.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  paint_window_background(GTK_WIDGET(window_), settings.background);
}

void BrowserWindow::build_view(const WindowSettings& settings, WebKitWebContext* context,
                               const std::vector<std::string>& scripts) {
  GObjectPtr<WebKitUserContentManager> content(content_with(scripts));
  GObjectPtr<WebKitSettings> web_settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(web_settings.get(), settings.devtools);
  webkit_settings_set_enable_javascript(web_settings.get(), TRUE);
  // Camera and microphone exist for pages only with media streams on; each
  // request still meets the permission question.
  webkit_settings_set_enable_media_stream(web_settings.get(), TRUE);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content.get(), "settings", web_settings.get(), nullptr));
  GdkRGBA background = to_gdk(settings.background);
  webkit_web_view_set_background_color(view_, &background);
  g_object_set_data_full(G_OBJECT(view_), "zun-label", g_strdup(label_.c_str()), g_free);
  check_spelling_from_first_input(view_);
  // The page with its link status; the find bar goes above it when first asked for.
  link_status_ = std::make_unique<LinkStatus>(view_);
  column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column_), link_status_->widget(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column_);
  handle_page_print_requests(view_, window_);
}

void BrowserWindow::connect_signals() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  if (zoom_) {
    g_signal_connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
  } else {
    // The engine zooms on a touchpad pinch by itself; only holding the event back stops it.
    g_signal_connect(view_, "event", G_CALLBACK(on_pinch_blocked), this);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_change), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_change), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

// Top-level and frame navigations, redirects included, and new-window
// requests all meet the host. A new window never opens: the host may hand the
// address elsewhere (the browser), but this program has one window.
gboolean BrowserWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      self.decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const bool user = webkit_navigation_action_is_user_gesture(action) != FALSE;
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_page_made_link(action, uri)) {
        self.save_page_made(decision, uri);
        return TRUE;
      }
      if (uri) (void)self.events_.on_navigation(self.label_, NavigationRequest{uri, NavigationKind::NewWindow, user});
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return self.decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return FALSE;
}

void BrowserWindow::decide_navigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  const std::string url = uri;
  const bool user = webkit_navigation_action_is_user_gesture(action) != FALSE;
  auto decide = [decision](bool allowed) {
    if (allowed) webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    else webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  };
  if (is_page_made_link(action, url)) return save_page_made(WEBKIT_POLICY_DECISION(decision), url);
  if (std::optional<NavigationKind> kind = known_kind(request, url))
    return decide(events_.on_navigation(label_, NavigationRequest{url, *kind, user}));

  // The engine does not say which frame navigates. Asked as a frame's, the
  // question starts nothing: what a frame may load is allowed in either, and
  // what the user started meets the guard in either.
  if (events_.on_navigation(label_, NavigationRequest{url, NavigationKind::SubFrame, user})) return decide(true);
  // Refused in a frame, but in the page itself the guard may hand it to the
  // browser: hold it to learn where it is. Only a request that would go to
  // the network can be held; anything else the guard cancels in the page too.
  const bool web_address = url.starts_with("https:") || url.starts_with("http:");
  if (user || !web_address) return decide(false);
  decide(hold(url));
}

void BrowserWindow::save_page_made(WebKitPolicyDecision* decision, const std::string& url) {
  if (events_.on_page_download(label_, url)) webkit_policy_decision_download(decision);
  else webkit_policy_decision_ignore(decision);
}

// A redirect's request carries the fetch metadata that says where it loads;
// the backend's own loads are the page's.
std::optional<NavigationKind> BrowserWindow::known_kind(WebKitURIRequest* request, const std::string& url) {
  if (holds_.take_own_load(url)) return NavigationKind::TopLevel;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (!destination) return std::nullopt;
  return std::string_view(destination) == "document" ? NavigationKind::TopLevel : NavigationKind::SubFrame;
}

bool BrowserWindow::hold(const std::string& url) {
  if (!holds_.hold(url)) return false;
  // Sent ahead of the decision, so the web process knows it before the request.
  webkit_web_view_send_message_to_page(
      view_, webkit_user_message_new(hold_navigation_message, g_variant_new_string(url.c_str())), nullptr, nullptr,
      nullptr);
  return true;
}

void BrowserWindow::settle_hold(const std::string& url, bool top_level) {
  if (!top_level) {
    if (holds_.take_started_when_unheld()) report_load(PageLoadPhase::Started);
    return;  // a frame's: cancelled, and that is all
  }
  // The page's own navigation, stopped: once its load has ended, the guard
  // decides what else happens.
  holds_.held_load_is_top_level(url);
}

gboolean BrowserWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == frame_document_message && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bs)"))) {
    gboolean page = FALSE;
    const gchar* origin = nullptr;
    g_variant_get(parameters, "(b&s)", &page, &origin);
    self.origins_.document(page != FALSE, origin);
    return TRUE;
  }
  if (name != held_navigation_message || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sb)")))
    return FALSE;
  const gchar* uri = nullptr;
  gboolean top_level = FALSE;
  g_variant_get(parameters, "(&sb)", &uri, &top_level);
  if (self.holds_.release(uri)) self.settle_hold(uri, top_level != FALSE);
  return TRUE;
}

// Without the web-process extension a held request reaches the network; its
// response is the last point to stop it, and says where it was loading.
bool BrowserWindow::decide_response(WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  if (!uri || !holds_.release(uri)) return false;  // the engine's own handling
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  settle_hold(uri, webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE);
  return true;
}

void BrowserWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (self.holds_.report_started()) self.report_load(PageLoadPhase::Started);
      break;
    case WEBKIT_LOAD_COMMITTED:
      self.holds_.page_committed();
      webkit_web_view_send_message_to_page(self.view_, webkit_user_message_new(forget_holds_message, nullptr),
                                           nullptr, nullptr, nullptr);
      if (self.holds_.take_kept_started()) self.report_load(PageLoadPhase::Started);
      break;
    case WEBKIT_LOAD_FINISHED: {
      if (self.holds_.take_kept_started()) self.report_load(PageLoadPhase::Started);
      NavigationHolds::Finish finish = self.holds_.load_finished();
      if (finish.report) self.report_load(PageLoadPhase::Finished);
      if (finish.held_top_level)
        (void)self.events_.on_navigation(self.label_,
                                         NavigationRequest{*finish.held_top_level, NavigationKind::TopLevel, false});
      break;
    }
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

void BrowserWindow::report_load(PageLoadPhase phase) {
  const char* uri = webkit_web_view_get_uri(view_);
  events_.on_page_load(label_, uri ? uri : "", phase);
}

// The engine's error page never shows: the web view keeps what it showed and
// the host hears why the page failed (the engine reports the page's own
// document only, never a frame's or a sub-resource's). A held top-level
// request fails on purpose and is no failure of the page.
gboolean BrowserWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                       gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  const std::string url = failing_uri ? failing_uri : "";
  if (url != held_request_uri)
    self.events_.on_page_load_failed(self.label_, url, error ? load_failure_of(*error) : LoadFailure::Other);
  return TRUE;
}

void BrowserWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                              gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // this program never asks for it
  auto& self = *static_cast<BrowserWindow*>(data);
  self.events_.on_content_process_ended(self.label_);
}

gboolean BrowserWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  // A browser locks the pointer without asking: the engine allows it only
  // after a click, and Escape ends it.
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  std::vector<Permission> asked;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      asked.push_back(Permission::ScreenCapture);
    } else {
      if (webkit_user_media_permission_is_for_video_device(media)) asked.push_back(Permission::Camera);
      if (webkit_user_media_permission_is_for_audio_device(media)) asked.push_back(Permission::Microphone);
    }
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    asked.push_back(Permission::Location);
  }
  if (asked.empty()) return FALSE;  // the engine's default: denied
  using Held = GObjectPtr<WebKitPermissionRequest>;
  auto held = std::make_shared<Held>(Held::share(request));
  self.events_.on_permission_request(self.label_, self.origins_.requester(), asked, [held](bool allowed) {
    if (allowed) webkit_permission_request_allow(held->get());
    else webkit_permission_request_deny(held->get());
  });
  return TRUE;
}

gboolean BrowserWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                        gpointer) {
  remove_window_opening_items(menu);
  return FALSE;
}

// Made at the first find: its entry, icons and icon theme are not on the way
// to the first page.
FindBar& BrowserWindow::find_bar() {
  if (!find_bar_) {
    find_bar_ = std::make_unique<FindBar>(view_);
    gtk_box_pack_start(GTK_BOX(column_), find_bar_->widget(), FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(column_), find_bar_->widget(), 0);
    gtk_widget_show_all(find_bar_->widget());
  }
  return *find_bar_;
}

// Ahead of the focused widget, page or find bar: the window's keys are the browser's.
gboolean BrowserWindow::on_key_press(GtkWidget*, GdkEventKey* key, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  return self.browser_key(*key) || (self.zoom_ && self.zoom_key(*key));
}

bool BrowserWindow::browser_key(const GdkEventKey& key) {
  const GdkModifierType modifiers =
      static_cast<GdkModifierType>(key.state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK));
  const bool shift = modifiers & GDK_SHIFT_MASK;
  const GdkModifierType without_shift = static_cast<GdkModifierType>(modifiers & ~GDK_SHIFT_MASK);
  const guint keyval = gdk_keyval_to_lower(key.keyval);
  switch (keyval) {
    case GDK_KEY_F3:
      if (without_shift != 0) return false;
      find_bar().step(shift);
      return true;
    case GDK_KEY_F5:
      if (without_shift != 0 && without_shift != GDK_CONTROL_MASK) return false;
      reload(shift || without_shift == GDK_CONTROL_MASK);
      return true;
    case GDK_KEY_F11:
      if (modifiers != 0) return false;
      toggle_fullscreen();
      return true;
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
      go_through_history(keyval == GDK_KEY_Back);
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
      if (modifiers != GDK_MOD1_MASK) return false;
      go_through_history(keyval == GDK_KEY_Left);
      return true;
    default:
      break;
  }
  if (without_shift != GDK_CONTROL_MASK) return false;
  switch (keyval) {
    case GDK_KEY_f:
      if (shift) return false;
      find_bar().open();
      return true;
    case GDK_KEY_p:
      if (shift) return false;
      print_page(view_, window_);
      return true;
    case GDK_KEY_r:
      reload(shift);
      return true;
    default:
      return false;
  }
}

bool BrowserWindow::zoom_key(const GdkEventKey& key) {
  if (!(key.state & GDK_CONTROL_MASK)) return false;
  switch (key.keyval) {
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add:
      zoom_by(1);
      return true;
    case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_KP_Subtract:
      zoom_by(-1);
      return true;
    case GDK_KEY_0: case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(view_, 1.0);
      return true;
    default:
      return false;
  }
}

gboolean BrowserWindow::on_button_press(GtkWidget*, GdkEventButton* button, gpointer data) {
  if (button->type != GDK_BUTTON_PRESS || (button->button != back_button && button->button != forward_button))
    return FALSE;
  static_cast<BrowserWindow*>(data)->go_through_history(button->button == back_button);
  return TRUE;
}

gboolean BrowserWindow::on_scroll(GtkWidget*, GdkEventScroll* scroll, gpointer data) {
  if (!(scroll->state & GDK_CONTROL_MASK)) return FALSE;
  auto& self = *static_cast<BrowserWindow*>(data);
  switch (scroll->direction) {
    case GDK_SCROLL_UP: self.zoom_by(1); break;
    case GDK_SCROLL_DOWN: self.zoom_by(-1); break;
    case GDK_SCROLL_SMOOTH: {
      self.wheel_delta_ += scroll->delta_y;
      int steps = static_cast<int>(self.wheel_delta_);
      self.wheel_delta_ -= steps;
      if (steps != 0) self.zoom_by(-steps);
      break;
    }
    default: break;
  }
  return TRUE;
}

gboolean BrowserWindow::on_pinch_blocked(GtkWidget*, GdkEvent* event, gpointer) {
  return event->type == GDK_TOUCHPAD_PINCH;
}

void BrowserWindow::zoom_by(int steps) {
  webkit_web_view_set_zoom_level(view_, next_zoom_level(webkit_web_view_get_zoom_level(view_), steps));
}

// A close request is reported and never held back: the window then goes.
gboolean BrowserWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  self.events_.on_window_event(self.label_, WindowEvent{WindowEventKind::CloseRequested});
  return FALSE;
}

gboolean BrowserWindow::on_focus_change(GtkWidget*, GdkEventFocus* focus, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  self.events_.on_window_event(self.label_,
                               WindowEvent{focus->in ? WindowEventKind::Focused : WindowEventKind::Blurred});
  return FALSE;
}

void BrowserWindow::on_destroy(GtkWidget*, gpointer data) {
  auto& self = *static_cast<BrowserWindow*>(data);
  g_signal_handlers_disconnect_by_data(self.view_, &self);
  g_signal_handlers_disconnect_by_data(self.window_, &self);
  self.window_ = nullptr;
  self.view_ = nullptr;
  self.events_.on_window_event(self.label_, WindowEvent{WindowEventKind::Destroyed});
  // The callback may delete this window: it is moved out first, and nothing follows it.
  if (auto done = std::move(self.on_destroyed_)) done();
}

}  // namespace zun::host::gtk
