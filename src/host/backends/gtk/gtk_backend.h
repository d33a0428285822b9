#pragma once
// The Linux backend: a GLib main loop as the UI thread, one GtkWindow with a
// WebKitWebView per window label, built-in pages and the command bridge on
// URI schemes of the web context, downloads and permission dialogs, and the
// desktop roles (tray, overlay, launcher entry, opener, schemes, single
// instance, toasts) forwarded to DesktopIntegration, and the system's network
// and resume events. The windows follow the desktop's colour preference
// (color_scheme.h).
#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include <webkit2/webkit2.h>

#include "host/core/backend.h"
#include "host/backends/gtk/color_scheme.h"
#include "host/backends/gtk/desktop_integration.h"
#include "host/backends/gtk/downloads.h"
#include "host/backends/gtk/gobject_ptr.h"
#include "host/backends/gtk/system_events.h"
#include "host/backends/gtk/uri_schemes.h"
#include "host/backends/gtk/web_context.h"

namespace zun::host::gtk {

class BrowserWindow;

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  [[nodiscard]] std::string_view local_page_origin() const override;

  // The identifier becomes the program name GLib and GDK hand to the desktop,
  // so the window's class (WM_CLASS, the Wayland app id) is the desktop entry's id.
  Status init(BackendEvents& events, const std::string& app_identifier) override;
  int run() override;
  void exit(int code) override;
  [[nodiscard]] bool is_ui_thread() const override;
  // Always queues, also on the UI thread (g_main_context_invoke_full would run
  // the job at once there): the job is a heap function on an idle source of
  // the main context, freed by the source's destroy-notify.
  [[nodiscard]] bool post(std::function<void()> job) override;

  Status create_window(const WindowSettings& settings) override;
  bool navigate(const std::string& label, const std::string& url) override;
  bool reload(const std::string& label) override;
  bool evaluate_script(const std::string& label, const std::string& script) override;
  [[nodiscard]] std::optional<std::string> current_url(const std::string& label) override;
  bool show_window(const std::string& label) override;
  bool unminimize_window(const std::string& label) override;
  bool focus_window(const std::string& label) override;
  void set_taskbar_overlay(const std::string& label, const RgbaImage* image) override;
  void set_launcher_count(uint32_t count) override;

  Status create_menu_item(const MenuItemSpec& item) override;
  Status create_menu(const std::vector<MenuItemSpec>& items) override;
  Status create_tray_icon(const TrayIconSpec& spec) override;
  Status set_tray_tooltip(const std::string& tray_id, const std::string& text) override;
  Status open_in_system_browser(const std::string& url) override;
  Status register_url_schemes(const std::vector<std::string>& schemes) override;
  Result<InstanceRole> claim_single_instance(const std::string& app_identifier,
                                             std::function<void(std::string)> on_message) override;
  Status send_to_primary(const std::string& app_identifier, const std::string& message) override;
  ToastRuntime& toast_runtime() override;

  // args is the argument list as the program got it: args[0], the program
  // path, is replaced by this executable (/proc/self/exe).
  Status spawn_self(const std::vector<std::string>& args) override;
  [[nodiscard]] std::filesystem::path app_data_folder() const override;
  [[nodiscard]] std::filesystem::path downloads_folder() const override;
  void show_in_folder(const std::filesystem::path& file) override;
  void ask_permission(const std::string& label, const std::string& origin, const std::vector<Permission>& asked,
                      std::function<void(PermissionAnswer)> answer) override;
  // GTK has no system icon metric; the desktop's usual icon size stands in.
  [[nodiscard]] int system_icon_width() const override { return 32; }
  [[nodiscard]] int system_icon_height() const override { return 32; }
  [[nodiscard]] std::optional<RgbaImage> load_icon_resource(int width, int height) const override;
  void sleep_for(std::chrono::milliseconds duration) override;

 private:
  [[nodiscard]] BrowserWindow* find(const std::string& label) const;

  BackendEvents* events_ = nullptr;
  std::thread::id ui_thread_;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> loop_ended_{false};
  std::atomic<bool> exit_requested_{false};
  std::atomic<int> exit_code_{0};
  WebContextRoutes routes_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::map<std::string, std::unique_ptr<BrowserWindow>, std::less<>> windows_;
  DesktopIntegration desktop_;
  ColorScheme color_scheme_;
  SystemEventWatch system_events_;
  bool application_named_ = false;
};

}  // namespace zun::host::gtk
