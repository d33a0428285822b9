#pragma once
// The portable application host: the application handle, windows by label,
// the command bridge, app events, plugins, the state store and the task
// runtime. Everything OS-specific goes through Backend (backend.h).
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app_context.h"
#include "host/core/backend.h"
#include "host/core/channels.h"
#include "host/core/crash_recovery.h"
#include "host/core/json.h"
#include "host/core/page_permissions.h"
#include "host/core/resources.h"
#include "host/core/result.h"
#include "host/core/state_store.h"
#include "host/core/tasks.h"
#include "url/url.h"

namespace zun::host {

class App;
using AppHandle = std::shared_ptr<App>;

// A window with its one web view, named by label. A cheap value: it holds the
// application and the label, and every request goes through the UI thread.
class Window {
 public:
  Window(AppHandle app, std::string label) : app_(std::move(app)), label_(std::move(label)) {}
  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] const AppHandle& app() const { return app_; }

  // Requests: carried out at once on the UI thread, posted from elsewhere.
  // true means the request was delivered (not that, say, a page loaded).
  bool navigate(const url::Url& url) const;
  bool evaluate_script(std::string script) const;
  bool show() const;
  bool unminimize() const;
  bool focus() const;
  bool set_taskbar_overlay(std::optional<RgbaImage> image) const;
  // The web view's current URL text; from another thread it is asked on the UI
  // thread and waited for. nullopt when it cannot be read.
  [[nodiscard]] std::optional<std::string> read_page_url() const;
  void subscribe_window_events(std::function<void(const WindowEvent&)> handler) const;

 private:
  AppHandle app_;
  std::string label_;
};

// Answers one page call exactly once; later answers are ignored. A call that
// its handler reports as not handled is answered by the bridge itself.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::function<void(bool ok, Json value)> deliver);

  void resolve(Json value);
  void reject(Json error);

 private:
  std::function<void(bool, Json)> deliver_;
};

// One admitted page call as the bridge hands it to a handler, which owns it.
struct CommandCall {
  std::string name;
  std::optional<Json> args;  // nullopt: the body was not a JSON object (raw bytes)
  std::string webview_label;
  std::optional<std::string> window_label;  // none: not a window's web view
  AppHandle app;
  Responder responder;
  std::vector<const CapabilityGrant*> grants;
};

// Host-supplied and page arguments. Errors carry the host's own texts, which
// name the key and the command.
[[nodiscard]] Result<Window> take_window_arg(const CommandCall& call);
[[nodiscard]] AppHandle take_app_arg(const CommandCall& call);
[[nodiscard]] Result<uint32_t> take_u32_arg(const CommandCall& call, std::string_view key);
[[nodiscard]] Result<std::string> take_string_arg(const CommandCall& call, std::string_view key);
[[nodiscard]] Result<bool> take_bool_arg(const CommandCall& call, std::string_view key);
[[nodiscard]] Result<Json> take_json_arg(const CommandCall& call, std::string_view key);
// The page argument `key` as a channel number, opened for the calling web view.
[[nodiscard]] Result<Channel> take_channel_arg(const CommandCall& call, std::string_view key);

// Answers: null or the value on success; an error text becomes a JSON string.
using CommandOutcome = Result<Json>;
void reply_unit(CommandCall& call, const Result<Unit>& outcome);
void reply_value(CommandCall& call, CommandOutcome outcome);
void reply_result(CommandCall& call, const Error& argument_error);
[[nodiscard]] Json error_from_string(std::string_view text);

// Handles a call; returns false (without answering) when it does not know the name.
using CommandHandler = bool (*)(CommandCall&& call);
// A plugin's command receiver gets the part after "plugin:<name>|".
using PluginCommandHandler = std::function<bool(std::string_view command, CommandCall& call)>;
using NavigationHook = bool (*)(const Window& webview, const url::Url& url);
// A navigation hook's answer for the window, asked without side effects: what
// the hook would answer, but nothing is started or recorded.
using NavigationCheck = bool (*)(const url::Url& url);
using PageLoadHook = void (*)(const Window& webview, const std::string& url, PageLoadPhase phase);
using PageLoadFailedHook = void (*)(const Window& webview, const std::string& url, LoadFailure failure);
using SystemEventHook = void (*)(App& app, SystemEvent event);
using SetupHook = Status (*)(App& app);

struct Plugin {
  std::string name;
  std::function<Status(App& app)> setup;  // called in registration order during the build
  NavigationHook on_navigation = nullptr;
  // A plugin with a navigation hook gives its check too; without one, what
  // the host must decide without side effects is refused.
  NavigationCheck allows_in_window = nullptr;
  PluginCommandHandler on_command;
  std::vector<std::string> page_scripts;
  // A link that the system hands to this running instance (a clicked
  // notification's launch link), on the UI thread.
  std::function<void(App& app, const std::string& link)> on_link_activated;
};

[[nodiscard]] Result<Plugin> build_plugin(Plugin plugin);

class AppBuilder {
 public:
  AppBuilder& set_command_handler(CommandHandler handler);
  // A plugin replaces an earlier one of the same name and keeps its place.
  AppBuilder& add_plugin(Plugin plugin);
  AppBuilder& on_page_load(PageLoadHook hook);
  AppBuilder& on_page_load_failed(PageLoadFailedHook hook);
  AppBuilder& on_system_event(SystemEventHook hook);
  AppBuilder& setup(SetupHook hook);

  // Builds the application: starts the backend and then every plugin in order;
  // the first error ends the build.
  [[nodiscard]] Result<AppHandle> build(std::shared_ptr<Backend> backend, AppContext context,
                                        std::vector<std::string> args);
  [[nodiscard]] const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  CommandHandler command_handler_ = nullptr;
  std::vector<Plugin> plugins_;
  PageLoadHook page_load_ = nullptr;
  PageLoadFailedHook page_load_failed_ = nullptr;
  SystemEventHook system_event_ = nullptr;
  SetupHook setup_ = nullptr;
};

// The running application, shared by handles. It is destroyed only on the UI
// thread, with the last handle there; a last handle dropped on another thread
// (a task or a watchdog that outlives the run) leaves it for the process's end.
class App : public std::enable_shared_from_this<App> {
 public:
  struct Hooks {
    CommandHandler command_handler = nullptr;
    std::vector<Plugin> plugins;
    PageLoadHook page_load = nullptr;
    PageLoadFailedHook page_load_failed = nullptr;
    SystemEventHook system_event = nullptr;
    SetupHook setup = nullptr;
  };
  App(std::shared_ptr<Backend> backend, AppContext context, Hooks hooks, std::vector<std::string> args);
  ~App();

  // Runs the event loop on this thread; returns the exit code. A setup-hook or
  // window-creation failure ends the process with the host's setup-failure message.
  int run();
  void exit_app(int code);

  [[nodiscard]] AppHandle handle() { return shared_from_this(); }
  [[nodiscard]] const AppContext& context() const { return context_; }
  [[nodiscard]] const std::vector<std::string>& args() const { return args_; }
  [[nodiscard]] Backend& backend() { return *backend_; }
  [[nodiscard]] StateStore& state() { return state_; }
  [[nodiscard]] TaskRuntime& tasks() { return *tasks_; }
  // Objects handed to pages by number, and the channels that stream to them.
  [[nodiscard]] ResourceTable& resources() { return resources_; }
  [[nodiscard]] ChannelStore& channels() { return channels_; }

  // Puts a task on the async runtime.
  JoinHandle spawn_task(std::function<void()> task);

  // UI thread. post_to_ui_thread always queues (window requests run at once
  // there instead, see Window); it fails only when the loop can no longer be reached.
  [[nodiscard]] bool is_ui_thread() const;
  bool post_to_ui_thread(std::function<void()> job);
  // Asks the UI thread and waits for the answer (at once when already there).
  template <class T>
  std::optional<T> request_on_ui_thread(std::function<T()> job);

  [[nodiscard]] std::optional<Window> find_window_by_label(std::string_view label);

  // Whether every plugin's navigation check lets the URL load in a window
  // (no hook runs, nothing is started).
  [[nodiscard]] bool loads_in_window(const url::Url& url) const;

  // App events: listeners are called on the raising thread with the payload as JSON text.
  using Listener = std::function<void(const std::string& payload)>;
  [[nodiscard]] static bool is_valid_event_name(std::string_view name);
  uint64_t listen_app_event(std::string name, Listener listener);
  void emit_app_event(std::string_view name, const std::string& payload);

  // Tray icons the application registered, by id.
  Status build_tray_icon(TrayIconSpec spec, std::function<void(App&, const std::string& item_id)> on_menu);
  [[nodiscard]] bool has_tray_icon(std::string_view id) const;
  // The count on the application's launcher entry (0 hides it): a request like
  // a window's, true when it was delivered.
  bool set_launcher_count(uint32_t count);

  // The bridge and the backend's other reports enter here (BackendEvents).
  class Events;

 private:
  friend class Window;
  friend class AppBuilder;
  Status start();
  void on_ready();
  void setup_failed(const std::string& message);
  void dispatch(IncomingCall call);
  // A window request: at once on the UI thread (its own outcome), else posted.
  bool deliver(std::function<bool(Backend&)> request);

  std::shared_ptr<Backend> backend_;
  AppContext context_;
  Hooks hooks_;
  std::vector<std::string> args_;
  StateStore state_;
  ResourceTable resources_;
  ChannelStore channels_;
  std::unique_ptr<TaskRuntime> tasks_;
  std::unique_ptr<Events> events_;
  std::atomic<bool> loop_reachable_{true};
  std::optional<int> exit_code_;

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  uint64_t next_listener_id_ = 1;
  std::map<std::string, std::vector<std::function<void(const WindowEvent&)>>, std::less<>> window_handlers_;
  std::map<std::string, std::function<void(App&, const std::string&)>, std::less<>> tray_handlers_;
  std::vector<std::string> window_labels_;
  std::vector<std::string> tray_ids_;
  std::string last_origin_text_;  // UI thread only, as dispatch
  std::optional<url::Url> last_origin_;
  // UI thread only, as the backend's reports.
  PagePermissions permissions_;
  std::map<std::string, CrashRecovery, std::less<>> recoveries_;
};

template <class T>
std::optional<T> App::request_on_ui_thread(std::function<T()> job) {
  if (is_ui_thread()) return job();
  auto reply = std::make_shared<std::promise<T>>();
  std::future<T> answer = reply->get_future();
  if (!post_to_ui_thread([reply, job = std::move(job)] { reply->set_value(job()); })) return std::nullopt;
  // A job dropped by a loop that ended breaks the promise; that is no answer.
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace zun::host
