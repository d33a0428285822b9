/*
 * Keeps the GTK backend's desktop services in one State and forwards each public call to the piece
 * that does the work: the tray, the freedesktop toasts, the launcher entry, the single-instance
 * listener, and the browser, file-manager, scheme and overlay helpers. The desktop identifier is
 * worked out again on each use, so set_app_identifier affects only later launcher and scheme
 * calls. claim_single_instance keeps the identifier and callback it succeeded with, and
 * hand_over_instance needs them to claim the socket again.
 */
#include "host/backends/gtk/desktop_integration.h"

#include <glib.h>

#include "host/backends/gtk/file_manager.h"
#include "host/backends/gtk/launcher_entry.h"
#include "host/backends/gtk/notifications.h"
#include "host/backends/gtk/opener.h"
#include "host/backends/gtk/overlay.h"
#include "host/backends/gtk/schemes.h"
#include "host/backends/gtk/single_instance_socket.h"
#include "host/backends/gtk/tray.h"
#include "host/backends/gtk/user_folders.h"
#include "host/core/executable.h"

namespace zun::host::gtk {

struct DesktopIntegration::State {
  explicit State(Tray::OnMenu on_menu) : tray(std::move(on_menu)) {}
  // The app identifier, else the program's file name.
  [[nodiscard]] std::string desktop_identifier() const {
    if (!app_identifier.empty()) return app_identifier;
    Result<std::filesystem::path> program = running_executable();
    return program ? program.value().filename().string() : std::string();
  }

  Tray tray;
  FreedesktopToasts toasts;
  LauncherEntry launcher;
  std::string app_identifier;  // as given to set_app_identifier
  std::unique_ptr<InstanceListener> listener;
  std::string instance_identifier;  // as given to claim_single_instance
  std::function<void(std::string)> on_message;
};

DesktopIntegration::DesktopIntegration(std::function<void(const std::string&, const std::string&)> on_tray_menu)
    : state_(std::make_unique<State>(std::move(on_tray_menu))) {}
DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::set_app_identifier(std::string app_identifier) {
  state_->app_identifier = std::move(app_identifier);
}

Status DesktopIntegration::create_menu_item(const MenuItemSpec& item) { return state_->tray.check_item(item); }

Status DesktopIntegration::create_menu(const std::vector<MenuItemSpec>& items) {
  return state_->tray.check_menu(items);
}

Status DesktopIntegration::create_tray_icon(const TrayIconSpec& spec) { return state_->tray.create_icon(spec); }

Status DesktopIntegration::set_tray_tooltip(const std::string& tray_id, const std::string& text) {
  return state_->tray.set_title(tray_id, text);
}

// The tray's icons carry the same mark as the window's.
void DesktopIntegration::set_taskbar_overlay(GtkWindow* window, const RgbaImage* overlay) {
  apply_window_overlay(window, overlay);
  state_->tray.set_overlay(overlay);
}

void DesktopIntegration::set_launcher_count(uint32_t count) {
  // An identifier of myprog names the entry myprog.desktop.
  state_->launcher.send_count(state_->desktop_identifier() + ".desktop", count);
}

Status DesktopIntegration::open_in_system_browser(const std::string& url) { return open_with_default_handler(url); }

Status DesktopIntegration::register_url_schemes(const std::vector<std::string>& schemes) {
  Result<std::filesystem::path> program = running_executable();
  if (!program) return program.error();
  std::string identifier = state_->desktop_identifier();
  const char* name = g_get_application_name();
  // The entry's display name falls back to the identifier when GLib holds no application name.
  return register_desktop_entry({identifier, name ? name : identifier, program.value(), schemes});
}

Result<InstanceRole> DesktopIntegration::claim_single_instance(const std::string& app_identifier,
                                                               std::function<void(std::string)> on_message) {
  Result<std::filesystem::path> path = instance_socket_path(app_identifier);
  if (!path) return path.error();
  // on_message is passed to the listener here before it is moved into the state below, so that
  // move must stay after this call.
  Result<InstanceListener::Claim> claim = InstanceListener::claim(path.value(), on_message);
  if (!claim) return claim.error();
  // The state changes only after a successful claim. A failed claim returns its error and leaves
  // any earlier listener in place.
  state_->instance_identifier = app_identifier;
  state_->on_message = std::move(on_message);
  state_->listener = std::move(claim.value().listener);
  return claim.value().role;
}

Status DesktopIntegration::send_to_primary(const std::string& app_identifier, const std::string& message) {
  Result<std::filesystem::path> path = instance_socket_path(app_identifier);
  if (!path) return path.error();
  return send_instance_message(path.value(), message);
}

Status DesktopIntegration::hand_over_instance(const std::function<Status()>& start) {
  state_->listener.reset();  // unlinks the socket, so the new process becomes the primary
  Status started = start();
  // The claim is retried only when an earlier claim stored a callback. The retry's outcome is
  // dropped, and start's own status is returned either way.
  if (!started && state_->on_message) (void)claim_single_instance(state_->instance_identifier, state_->on_message);
  return started;
}

ToastRuntime& DesktopIntegration::toast_runtime() { return state_->toasts; }

void DesktopIntegration::set_on_toast_activated(std::function<void(const std::string&)> on_toast_activated) {
  state_->toasts.set_on_activated(std::move(on_toast_activated));
}

void DesktopIntegration::set_on_notification_clicked(std::function<void(const std::string&)> on_clicked) {
  state_->toasts.set_on_clicked(std::move(on_clicked));
}

void DesktopIntegration::show_in_folder(const std::filesystem::path& file) { show_in_file_manager(file); }

}  // namespace zun::host::gtk
