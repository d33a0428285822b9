#pragma once
// The desktop side of the GTK backend: tray, taskbar overlay, launcher entry,
// browser opener, scheme registration, single instance and the toast runtime.
// GtkBackend forwards its Backend methods for these roles here.
//
// Single-instance messages travel as raw bytes: on its own connection, a 4-byte
// big-endian length N (at most 64 KiB) and then exactly N bytes, answered by
// the primary with one acknowledgement byte (single_instance_socket.h). The
// portable host frames what the bytes mean; this layer only moves them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/backend.h"

typedef struct _GtkWindow GtkWindow;

namespace zun::host::gtk {

class DesktopIntegration {
 public:
  // on_tray_menu(tray_id, item_id) is called on the UI thread.
  explicit DesktopIntegration(std::function<void(const std::string&, const std::string&)> on_tray_menu);
  ~DesktopIntegration();
  DesktopIntegration(const DesktopIntegration&) = delete;
  DesktopIntegration& operator=(const DesktopIntegration&) = delete;

  // The program's identity on the desktop: its desktop entry is
  // <app_identifier>.desktop, which the launcher entry names too. Until it is
  // set (or when it is empty) both are named after the program's file.
  void set_app_identifier(std::string app_identifier);

  Status create_menu_item(const MenuItemSpec& item);
  Status create_menu(const std::vector<MenuItemSpec>& items);
  Status create_tray_icon(const TrayIconSpec& spec);
  Status set_tray_tooltip(const std::string& tray_id, const std::string& text);
  // Composites the overlay onto the window's icon; nullptr restores the icon.
  void set_taskbar_overlay(GtkWindow* window, const RgbaImage* overlay);
  // The launcher entry's count, shown by docks and task managers; 0 hides it.
  void set_launcher_count(uint32_t count);
  Status open_in_system_browser(const std::string& url);
  // Writes the program's desktop entry for the user, naming the running
  // program and the application name GLib holds (schemes.h).
  Status register_url_schemes(const std::vector<std::string>& schemes);
  Result<InstanceRole> claim_single_instance(const std::string& app_identifier,
                                             std::function<void(std::string)> on_message);
  Status send_to_primary(const std::string& app_identifier, const std::string& message);
  // Gives up the single-instance socket while `start` launches the program
  // anew (a restart), and claims it again when that fails.
  Status hand_over_instance(const std::function<Status()>& start);
  ToastRuntime& toast_runtime();

  // A click on a toast this program showed: on_toast_activated(launch link) is
  // called on the UI thread, to be handled like a link from a second launch.
  // Until it is set, the link is opened through the desktop's handler for its
  // scheme (this program's own registration), which reaches the running
  // instance as a second launch.
  void set_on_toast_activated(std::function<void(const std::string& link)> on_toast_activated);
  // A click on a notification of ours that opens no link, with its launch
  // arguments; on the UI thread.
  void set_on_notification_clicked(std::function<void(const std::string& arguments)> on_clicked);
  // The file's folder in the file manager, the file selected (file_manager.h).
  void show_in_folder(const std::filesystem::path& file);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zun::host::gtk
