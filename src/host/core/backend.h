#pragma once
// The backend interface: only what differs per operating system. The portable
// host (app.h) does all bookkeeping and calls these from the UI thread unless a
// method says otherwise. A backend library (gtk, testing) provides make_backend().
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/result.h"
#include "host/core/types.h"

namespace zun::host {

class ToastRuntime;

// The largest body a command call may carry. The largest real arguments are
// those of a notification (target link up to 2,048 bytes, title 240, body
// 1,000), under 7 KB even with every character escaped; 64 KiB leaves room
// for the notification facility's batches. The host refuses a larger body
// before admission, and a transport that reads the body as a stream stops one
// byte past this bound, so a refused call never costs more memory than that.
inline constexpr std::size_t max_command_body_bytes = 64 * 1024;

// A page's command call as the transport received it. `origin` is the Origin
// of the frame that made the call (not of the top page), as the engine reports it.
struct IncomingCall {
  std::string webview_label;
  std::string command;
  std::string body;  // JSON text of the arguments, or its first max_command_body_bytes + 1 bytes
  std::string origin;
  std::function<void(bool ok, std::string json)> respond;  // called once, on the UI thread
};

// What the backend reports back to the portable host.
class BackendEvents {
 public:
  virtual ~BackendEvents() = default;
  virtual void on_ready() = 0;  // the event loop's first event
  // Every navigation of a web view, in its page or in a frame, and every
  // new-window request; false cancels it. A sub-frame navigation that the user
  // did not start is answered without any side effect (nothing is opened,
  // nothing recorded), so a backend that cannot yet tell where a navigation
  // happens may ask that question first and ask again once it knows.
  virtual bool on_navigation(const std::string& label, const NavigationRequest& request) = 0;
  virtual void on_page_load(const std::string& label, const std::string& url, PageLoadPhase phase) = 0;
  // The load of `url` as the web view's page failed (never a frame's or a
  // sub-resource's); the engine shows no error page of its own, so the web
  // view keeps what it showed.
  virtual void on_page_load_failed(const std::string& label, const std::string& url, LoadFailure failure) = 0;
  // The system's network came back, or the machine resumed.
  virtual void on_system_event(SystemEvent event) = 0;
  // The web view's content process ended: it crashed or the system ended it.
  virtual void on_content_process_ended(const std::string& label) = 0;
  // A download that a page of the web view starts, with the file name the
  // server suggests: the file to write it to, or nullopt to refuse it.
  virtual std::optional<std::filesystem::path> on_download_started(const std::string& label,
                                                                   const std::string& suggested_name) = 0;
  // A page's link to a document it made itself (blob:, data:), which the
  // backend saves rather than shows: true when it may download (then as
  // on_download_started says), false to cancel it. Never a navigation.
  virtual bool on_page_download(const std::string& label, const std::string& url) = 0;
  // The download into `file` finished, or failed (what it wrote is left for the host).
  virtual void on_download_ended(const std::filesystem::path& file, bool finished) = 0;
  // A page or a frame of the web view asks for devices or the location;
  // `answer` is called once, on the UI thread.
  virtual void on_permission_request(const std::string& label, const PermissionRequester& requester,
                                     const std::vector<Permission>& asked,
                                     std::function<void(bool allowed)> answer) = 0;
  virtual void on_command(IncomingCall call) = 0;
  virtual void on_window_event(const std::string& label, WindowEvent event) = 0;
  virtual void on_tray_menu(const std::string& tray_id, const std::string& item_id) = 0;
  // A link the system hands to this running instance, such as a clicked
  // notification's launch link: treated as a second launch with that link.
  virtual void on_link_activated(const std::string& link) = 0;
  // A click on a notification of the program that opens no link; `arguments`
  // are the launch arguments it was shown with (empty for most).
  virtual void on_notification_activated(const std::string& arguments) = 0;
  // Page scripts the host puts into every page before the page's own scripts.
  virtual std::vector<std::string> page_scripts() const = 0;
  // A built-in page request on local_page_origin: the path, or nullopt when refused.
  struct LocalResponse {
    std::string content_type;
    std::string_view bytes;
  };
  virtual std::optional<LocalResponse> on_local_page(const std::string& path) = 0;
};

enum class InstanceRole { Primary, Secondary };

class Backend {
 public:
  virtual ~Backend() = default;

  // Where built-in pages live on this backend, e.g. "zun-local://localhost".
  [[nodiscard]] virtual std::string_view local_page_origin() const = 0;

  // Event loop. init() creates the web-view runtime, under the application
  // identifier by which the desktop knows the program (its window class, its
  // desktop entry) and which names the user's folders of the websites' data
  // (cookies, storage, caches); run() returns the exit code once exit() has
  // been called. post() may be called from any thread and fails only when the
  // loop can no longer be reached.
  virtual Status init(BackendEvents& events, const std::string& app_identifier) = 0;
  virtual int run() = 0;
  virtual void exit(int code) = 0;
  [[nodiscard]] virtual bool is_ui_thread() const = 0;
  [[nodiscard]] virtual bool post(std::function<void()> job) = 0;

  // Windows and their web views, by label (UI thread).
  virtual Status create_window(const WindowSettings& settings) = 0;
  virtual bool navigate(const std::string& label, const std::string& url) = 0;
  virtual bool reload(const std::string& label) = 0;
  virtual bool evaluate_script(const std::string& label, const std::string& script) = 0;
  [[nodiscard]] virtual std::optional<std::string> current_url(const std::string& label) = 0;
  virtual bool show_window(const std::string& label) = 0;
  virtual bool unminimize_window(const std::string& label) = 0;
  virtual bool focus_window(const std::string& label) = 0;
  // nullptr removes the overlay.
  virtual void set_taskbar_overlay(const std::string& label, const RgbaImage* image) = 0;
  // The count on the application's entry in docks and task managers, where the
  // desktop shows one beside the overlay; 0 hides it.
  virtual void set_launcher_count(uint32_t count) = 0;

  // Tray (UI thread).
  virtual Status create_menu_item(const MenuItemSpec& item) = 0;
  virtual Status create_menu(const std::vector<MenuItemSpec>& items) = 0;
  virtual Status create_tray_icon(const TrayIconSpec& spec) = 0;
  virtual Status set_tray_tooltip(const std::string& tray_id, const std::string& text) = 0;

  // Any thread; may block, never called from a navigation hook.
  virtual Status open_in_system_browser(const std::string& url) = 0;

  // Per-user registration of URL schemes whose handler starts this program with
  // the link as its one argument.
  virtual Status register_url_schemes(const std::vector<std::string>& schemes) = 0;

  // Single instance: the primary listens and hands each raw message to
  // on_message on the UI thread; a secondary sends its one message.
  virtual Result<InstanceRole> claim_single_instance(const std::string& app_identifier,
                                                     std::function<void(std::string)> on_message) = 0;
  virtual Status send_to_primary(const std::string& app_identifier, const std::string& message) = 0;

  // Starts the program anew with these arguments, the program path first
  // (the caller then exits).
  virtual Status spawn_self(const std::vector<std::string>& args) = 0;

  // The per-user application-data folder (LocalAppData role); the host appends
  // the application identifier.
  [[nodiscard]] virtual std::filesystem::path app_data_folder() const = 0;

  // The user's downloads folder (on Linux the XDG Downloads folder, else home).
  [[nodiscard]] virtual std::filesystem::path downloads_folder() const = 0;
  // Opens the folder of `file` in the desktop's file manager, with the file
  // selected where the desktop can; for a file that is gone, the folder alone.
  virtual void show_in_folder(const std::filesystem::path& file) = 0;
  // Asks the user, in a small dialog of the window, whether `origin` may have
  // what it asks for; `answer` is called once, on the UI thread. Only the
  // dialog's buttons allow or deny; closing it is Dismissed.
  virtual void ask_permission(const std::string& label, const std::string& origin,
                              const std::vector<Permission>& asked,
                              std::function<void(PermissionAnswer)> answer) = 0;

  // Icon roles: the system's icon size (a non-positive value means unknown) and
  // the program's icon resource at a size.
  [[nodiscard]] virtual int system_icon_width() const = 0;
  [[nodiscard]] virtual int system_icon_height() const = 0;
  [[nodiscard]] virtual std::optional<RgbaImage> load_icon_resource(int width, int height) const = 0;

  virtual ToastRuntime& toast_runtime() = 0;

  // The connection watchdog's sleep; the test backend shortens or controls it.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// Defined by the backend library the program links.
std::unique_ptr<Backend> make_backend();

}  // namespace zun::host
