#pragma once
// The in-process test backend: records every request, can make any kind of
// request fail on demand, runs the "UI thread" as a queue that the test drains,
// and keeps a fake clock for the watchdog's sleep.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/core/backend.h"
#include "host/backends/testing/test_toast_runtime.h"

namespace zun::host::testing {

struct Request {
  std::string kind;    // e.g. "navigate", "evaluate_script", "set_tray_tooltip"
  std::string target;  // window label or tray id, empty when none
  std::string detail;  // URL, script, text...
  bool operator==(const Request&) const = default;
};

class TestBackend final : public Backend {
 public:
  TestBackend();
  ~TestBackend() override;

  // --- what a test drives and reads ---
  [[nodiscard]] std::vector<Request> requests() const;
  [[nodiscard]] std::vector<Request> requests(std::string_view kind) const;
  void clear_requests();
  // Requests of this kind fail (Status error or false) until cleared.
  void fail(std::string kind, std::string error_text = "scripted failure");
  void clear_failures();
  // Runs posted UI jobs on the calling thread, which becomes the UI thread;
  // returns how many ran.
  std::size_t drain();
  // Posting fails from now on, as after the loop has ended.
  void make_loop_unreachable();
  [[nodiscard]] BackendEvents& events() const { return *events_; }
  // The current URL a window reports (nullopt: it cannot report one).
  void set_current_url(const std::string& label, std::optional<std::string> url);
  [[nodiscard]] std::optional<int> exit_code() const;
  // The fake clock of sleep_for: sleepers wake when it has advanced past their deadline.
  void advance_time(std::chrono::milliseconds by);
  // Blocks until `count` threads are sleeping in sleep_for.
  void wait_for_sleepers(std::size_t count);
  void set_icon_metrics(int width, int height) { icon_width_ = width, icon_height_ = height; }
  void set_icon_resource(std::optional<RgbaImage> image) { icon_ = std::move(image); }
  void set_instance_role(InstanceRole role) { role_ = role; }
  [[nodiscard]] const std::vector<std::string>& sent_to_primary() const { return sent_; }
  // Delivers a second launch's message to the primary, as the OS channel would.
  void deliver_to_primary(std::string message);
  void set_app_data_folder(std::filesystem::path folder) { data_folder_ = std::move(folder); }
  void set_downloads_folder(std::filesystem::path folder) { downloads_folder_ = std::move(folder); }
  // A navigation as a web view reports it: true when it may go ahead, and a
  // top-level one that may then becomes the window's current URL.
  bool report_navigation(const std::string& label, const NavigationRequest& request);
  // Answers the oldest permission question put to the user, if one is open.
  void answer_permission_question(PermissionAnswer answer);
  // The backend's own scriptable toast runtime, unless a test installs another.
  void set_toast_runtime(ToastRuntime* runtime) { toast_runtime_ = runtime; }
  [[nodiscard]] TestToastRuntime& default_toast_runtime() { return default_toast_runtime_; }

  // --- Backend ---
  std::string_view local_page_origin() const override { return "zun-local://localhost"; }
  Status init(BackendEvents& events, const std::string& app_identifier) override;
  int run() override;  // ready event, then drains until exit() or nothing is left
  void exit(int code) override;
  bool is_ui_thread() const override;
  bool post(std::function<void()> job) override;
  Status create_window(const WindowSettings& settings) override;
  bool navigate(const std::string& label, const std::string& url) override;
  bool reload(const std::string& label) override;
  bool evaluate_script(const std::string& label, const std::string& script) override;
  std::optional<std::string> current_url(const std::string& label) override;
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
  Status spawn_self(const std::vector<std::string>& args) override;
  std::filesystem::path app_data_folder() const override { return data_folder_; }
  std::filesystem::path downloads_folder() const override { return downloads_folder_; }
  void show_in_folder(const std::filesystem::path& file) override;
  void ask_permission(const std::string& label, const std::string& origin, const std::vector<Permission>& asked,
                      std::function<void(PermissionAnswer)> answer) override;
  int system_icon_width() const override { return icon_width_; }
  int system_icon_height() const override { return icon_height_; }
  std::optional<RgbaImage> load_icon_resource(int width, int height) const override;
  ToastRuntime& toast_runtime() override;
  void sleep_for(std::chrono::milliseconds duration) override;

  // The last overlay set per window (nullopt: removed or never set).
  [[nodiscard]] std::optional<RgbaImage> overlay(const std::string& label) const;

 private:
  Status record(std::string kind, std::string target, std::string detail);

  mutable std::mutex mutex_;
  std::condition_variable clock_changed_;
  std::vector<Request> requests_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::deque<std::function<void()>> queue_;
  bool loop_reachable_ = true;
  BackendEvents* events_ = nullptr;
  std::thread::id ui_thread_;
  std::map<std::string, std::optional<std::string>, std::less<>> urls_;
  std::map<std::string, std::optional<RgbaImage>, std::less<>> overlays_;
  std::optional<int> exit_code_;
  std::chrono::milliseconds now_{0};
  std::size_t sleepers_ = 0;
  int icon_width_ = 32, icon_height_ = 32;
  std::optional<RgbaImage> icon_;
  InstanceRole role_ = InstanceRole::Primary;
  std::function<void(std::string)> on_message_;
  std::vector<std::string> sent_;
  std::filesystem::path data_folder_;
  std::filesystem::path downloads_folder_;
  std::deque<std::function<void(PermissionAnswer)>> permission_answers_;
  TestToastRuntime default_toast_runtime_;
  ToastRuntime* toast_runtime_ = &default_toast_runtime_;
};

// The backend that make_backend() handed out last (tests build apps through it).
[[nodiscard]] TestBackend& last_test_backend();

}  // namespace zun::host::testing
