/*
 * Builds and runs the application host. The builder puts the host's built-in facilities ahead of
 * the program's plugins, starts the backend and then each plugin's setup, and App::Events turns
 * the backend's reports into hook and handler calls. Page commands enter dispatch, which checks
 * the body size, serves the channel-data command, applies the capability test and then routes to a
 * plugin or to the command handler, with a shared PendingAnswer catching calls that nobody
 * answered. Window requests go through App::deliver. mutex_ guards the listener, handler, label
 * and tray tables, and handlers are copied out so they run after the lock is released.
 */
#include "host/core/app.h"

#include "host/core/builtin_facilities.h"
#include "host/core/downloads.h"

#include <cstdio>
#include <utility>

namespace zun::host {
namespace {

// A name such as "plugin:fs|read" goes to the plugin named between this prefix and the first '|',
// here "fs", which receives "read".
constexpr std::string_view plugin_prefix = "plugin:";
// The built-in page a window falls back to (the asset table's default page).
constexpr std::string_view offline_page_path = "/index.html";

// These texts carry the command name exactly as the page sent it; PendingAnswer::deliver replaces
// any bytes that are not UTF-8 when it serializes them.
std::string not_allowed_text(std::string_view command) {
  return "command " + std::string(command) + " not allowed by the application's capabilities";
}
std::string not_found_text(std::string_view command) { return "command " + std::string(command) + " not found"; }
std::string too_large_text(std::string_view command) {
  return "command " + std::string(command) + " refused: its arguments are larger than " +
         std::to_string(max_command_body_bytes) + " bytes";
}

// Only a JSON object counts as arguments. A body such as "[1]" parses but is not an object, so it
// yields nullopt, just as text that does not parse does; page_argument later reports that case as
// raw bytes.
std::optional<Json> parse_arguments(const std::string& body) {
  if (body.empty() || body == "{}") return Json::object();  // most commands take no arguments
  std::optional<Json> args = parse_json(body);
  if (!args || !args->is_object()) return std::nullopt;
  return args;
}

}  // namespace

// ---- Responder ----

Responder::Responder(std::function<void(bool, Json)> deliver) : deliver_(std::move(deliver)) {}

// std::exchange empties deliver_ before the call, so only the first resolve or reject reaches the
// page. A default-constructed Responder never delivers anything.
void Responder::resolve(Json value) {
  if (auto deliver = std::exchange(deliver_, nullptr)) deliver(true, std::move(value));
}
void Responder::reject(Json error) {
  if (auto deliver = std::exchange(deliver_, nullptr)) deliver(false, std::move(error));
}

// ---- arguments and answers ----

Result<Window> take_window_arg(const CommandCall& call) {
  // dispatch sets window_label only when the calling web view's label is one of the recorded
  // window labels.
  if (!call.window_label) return fail("command " + call.name + " was not called from a window's web view");
  return Window(call.app, *call.window_label);
}

AppHandle take_app_arg(const CommandCall& call) { return call.app; }

namespace {
// The pointer points into call.args and stays valid only while the call lives.
Result<const Json*> page_argument(const CommandCall& call, std::string_view key) {
  if (!call.args)
    return fail("invalid args `" + std::string(key) + "` for command `" + call.name +
                "`: expected a JSON object, got raw bytes");
  auto found = call.args->find(key);
  if (found == call.args->end())
    return fail("command " + call.name + " missing required key " + std::string(key));
  return &*found;
}
Error invalid_argument(const CommandCall& call, std::string_view key, std::string_view expected) {
  return fail("invalid args `" + std::string(key) + "` for command `" + call.name + "`: expected " +
              std::string(expected));
}
}  // namespace

// Both signed and unsigned JSON integers are accepted when they fall in range. For example, -1
// fails the lower bound, 4294967296 fails the upper bound, and 2.5 is neither form, so all three
// get the invalid-argument text.
Result<uint32_t> take_u32_arg(const CommandCall& call, std::string_view key) {
  auto value = page_argument(call, key);
  if (!value) return value.error();
  const Json& json = *value.value();
  if (json.is_number_unsigned() && json.get<uint64_t>() <= UINT32_MAX) return static_cast<uint32_t>(json.get<uint64_t>());
  if (json.is_number_integer() && json.get<int64_t>() >= 0 && json.get<int64_t>() <= UINT32_MAX)
    return static_cast<uint32_t>(json.get<int64_t>());
  return invalid_argument(call, key, "an integer from 0 to 4294967295");
}

Result<std::string> take_string_arg(const CommandCall& call, std::string_view key) {
  auto value = page_argument(call, key);
  if (!value) return value.error();
  if (!value.value()->is_string()) return invalid_argument(call, key, "a string");
  return value.value()->get<std::string>();
}

Result<bool> take_bool_arg(const CommandCall& call, std::string_view key) {
  auto value = page_argument(call, key);
  if (!value) return value.error();
  if (!value.value()->is_boolean()) return invalid_argument(call, key, "a boolean");
  return value.value()->get<bool>();
}

Result<Json> take_json_arg(const CommandCall& call, std::string_view key) {
  auto value = page_argument(call, key);
  if (!value) return value.error();
  return *value.value();
}

// The channel is opened under the calling web view's label, so a page can only reach channels of
// its own view.
Result<Channel> take_channel_arg(const CommandCall& call, std::string_view key) {
  auto id = take_u32_arg(call, key);
  if (!id) return id.error();
  return call.app->channels().open(call.webview_label, id.value());
}

Json error_from_string(std::string_view text) { return Json(std::string(text)); }

void reply_unit(CommandCall& call, const Result<Unit>& outcome) {
  if (outcome) call.responder.resolve(nullptr);
  else call.responder.reject(error_from_string(outcome.error().text));
}

void reply_value(CommandCall& call, CommandOutcome outcome) {
  if (outcome) call.responder.resolve(std::move(outcome).value());
  else call.responder.reject(error_from_string(outcome.error().text));
}

// An argument error always rejects the call; there is no success path here.
void reply_result(CommandCall& call, const Error& argument_error) {
  call.responder.reject(error_from_string(argument_error.text));
}

// ---- plugins and the builder ----

namespace {
// The host's own facilities answer under these words; a plugin may not take them.
bool is_reserved_plugin_name(std::string_view name) {
  // build_plugin refuses these names, and an empty name, with the same "reserved" text.
  return name == "core" || name == "app" || name == "event" || name == "window" || name == "webview" ||
         name == "menu" || name == "tray" || name == "path" || name == "image" || name == "resources" ||
         name == "__channel";
}
}  // namespace

Result<Plugin> build_plugin(Plugin plugin) {
  if (plugin.name.empty() || is_reserved_plugin_name(plugin.name))
    return fail("plugin name " + plugin.name + " is reserved by the host");
  return plugin;
}

// Each setter keeps only the last hook given to it; build copies them into App::Hooks.
AppBuilder& AppBuilder::set_command_handler(CommandHandler handler) {
  command_handler_ = handler;
  return *this;
}

// Replacing in place keeps the plugin's position. Position matters because it decides the order of
// setups, navigation hooks and page scripts.
AppBuilder& AppBuilder::add_plugin(Plugin plugin) {
  for (Plugin& existing : plugins_) {
    if (existing.name == plugin.name) {
      existing = std::move(plugin);
      return *this;
    }
  }
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::on_page_load(PageLoadHook hook) {
  page_load_ = hook;
  return *this;
}

AppBuilder& AppBuilder::on_page_load_failed(PageLoadFailedHook hook) {
  page_load_failed_ = hook;
  return *this;
}

AppBuilder& AppBuilder::on_system_event(SystemEventHook hook) {
  system_event_ = hook;
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = hook;
  return *this;
}

// The backend's reports, turned into calls on the application.
class App::Events final : public BackendEvents {
 public:
  explicit Events(App& app) : app_(app) {}

  void on_ready() override { app_.on_ready(); }

  // A frame's own loads are checked without running any hook. Every other navigation is offered to
  // each plugin's hook in order, and the first refusal stops it, so later hooks never see the URL.
  bool on_navigation(const std::string& label, const NavigationRequest& request) override {
    auto parsed = url::parse(request.url);
    if (!parsed) return false;  // nothing that does not parse may load
    // A frame loads by itself only what the window could show, and the empty
    // documents that pages write into; nothing else, and silently: an embed
    // never opens the browser. What the user starts in a frame meets the
    // hooks, as in the window.
    if (request.kind == NavigationKind::SubFrame && !request.user_initiated)
      return is_frame_document(*parsed) || app_.loads_in_window(*parsed);
    Window window(app_.handle(), label);
    for (const Plugin& plugin : app_.hooks_.plugins) {
      if (plugin.on_navigation && !plugin.on_navigation(window, *parsed)) return false;
    }
    return true;
  }

  void on_page_load(const std::string& label, const std::string& url, PageLoadPhase phase) override {
    if (app_.hooks_.page_load) app_.hooks_.page_load(Window(app_.handle(), label), url, phase);
  }

  void on_page_load_failed(const std::string& label, const std::string& url, LoadFailure failure) override {
    if (app_.hooks_.page_load_failed) app_.hooks_.page_load_failed(Window(app_.handle(), label), url, failure);
  }

  void on_system_event(SystemEvent event) override {
    if (app_.hooks_.system_event) app_.hooks_.system_event(app_, event);
  }

  void on_content_process_ended(const std::string& label) override {
    // The first crash of a label creates that label's CrashRecovery. The step it returns depends
    // on the time of this crash and the recovery's earlier record.
    switch (app_.recoveries_[label].on_process_ended(CrashRecovery::Clock::now())) {
      case RecoveryStep::Reload:
        (void)app_.backend_->reload(label);
        break;
      case RecoveryStep::ShowOfflinePage:
        // The fallback URL is the local page origin followed by "/index.html". If that text does
        // not parse, nothing is navigated.
        if (auto offline = url::parse(std::string(app_.backend_->local_page_origin()) + std::string(offline_page_path)))
          (void)Window(app_.handle(), label).navigate(*offline);
        break;
      case RecoveryStep::Wait:
        break;
    }
  }

  std::optional<std::filesystem::path> on_download_started(const std::string& label,
                                                           const std::string& suggested_name) override {
    // A refused download gets no destination path; otherwise begin_download picks one in the
    // downloads folder.
    if (!page_may_download(label)) return std::nullopt;
    return begin_download(app_, app_.backend_->downloads_folder(), suggested_name);
  }

  bool on_page_download(const std::string& label, const std::string& url) override {
    std::optional<url::Url> parsed = url::parse(url);
    if (!parsed || !page_may_download(label)) return false;
    if (parsed->scheme() == "data") return true;  // made by the page in the window
    if (parsed->scheme() != "blob") return false;
    // A blob: URL names the origin that made it: one the window may show.
    std::optional<url::Url> maker = url::parse(parsed->origin());
    return maker && app_.loads_in_window(*maker);
  }

  void on_download_ended(const std::filesystem::path& file, bool finished) override {
    end_download(app_, file, finished);
  }

  void on_permission_request(const std::string& label, const PermissionRequester& requester,
                             const std::vector<Permission>& asked, std::function<void(bool)> answer) override {
    // The asking origin is weighed against the origin of the window's configured start page, not
    // the page it is showing now.
    app_.permissions_.request(*app_.backend_, label, requesting_origin(requester), origin_of(start_page_of(label)),
                              asked, std::move(answer));
  }

  void on_command(IncomingCall call) override { app_.dispatch(std::move(call)); }

  void on_window_event(const std::string& label, WindowEvent event) override {
    // Handlers are copied under the lock and called after it is released, so a handler may
    // subscribe again without blocking on mutex_. On Destroyed the tables are cleared only after
    // the copy, so that event still reaches the old handlers.
    std::vector<std::function<void(const WindowEvent&)>> handlers;
    {
      std::lock_guard lock(app_.mutex_);
      auto found = app_.window_handlers_.find(label);
      if (found != app_.window_handlers_.end()) handlers = found->second;
      if (event.kind == WindowEventKind::Destroyed) {
        std::erase(app_.window_labels_, label);
        app_.window_handlers_.erase(label);
      }
    }
    for (auto& handler : handlers) handler(event);
  }

  void on_tray_menu(const std::string& tray_id, const std::string& item_id) override {
    // The handler is called outside the lock, for the same reason as for window events.
    std::function<void(App&, const std::string&)> handler;
    {
      std::lock_guard lock(app_.mutex_);
      auto found = app_.tray_handlers_.find(tray_id);
      if (found != app_.tray_handlers_.end()) handler = found->second;
    }
    if (handler) handler(app_, item_id);
  }

  void on_link_activated(const std::string& link) override {
    for (const Plugin& plugin : app_.hooks_.plugins)
      if (plugin.on_link_activated) plugin.on_link_activated(app_, link);
  }

  // The application's first window comes forward, as the tray's Open brings
  // it; a download notice also shows its file in the folder, in front of it.
  void on_notification_activated(const std::string& arguments) override {
    std::optional<std::string> label;
    {
      std::lock_guard lock(app_.mutex_);
      // The front label is the first window that on_ready created, in configuration order.
      if (!app_.window_labels_.empty()) label = app_.window_labels_.front();
    }
    if (label) {
      (void)app_.backend_->show_window(*label);
      (void)app_.backend_->unminimize_window(*label);
      (void)app_.backend_->focus_window(*label);
    }
    if (std::optional<std::filesystem::path> file = download_notice_file(arguments))
      app_.backend_->show_in_folder(*file);
  }

  // The built-in facilities' scripts come first, then each program plugin's scripts in
  // registration order.
  std::vector<std::string> page_scripts() const override {
    std::vector<std::string> scripts;
    for (const Plugin& plugin : app_.hooks_.plugins)
      scripts.insert(scripts.end(), plugin.page_scripts.begin(), plugin.page_scripts.end());
    return scripts;
  }

  std::optional<LocalResponse> on_local_page(const std::string& path) override {
    // Without an asset table no local page is served, and the backend gets nullopt.
    if (!app_.context_.assets) return std::nullopt;
    const Asset* asset = app_.context_.assets->lookup(path);
    if (!asset) return std::nullopt;
    return LocalResponse{std::string(asset->content_type), asset->bytes};
  }

 private:
  // The empty documents of frames: about:blank and about:srcdoc, as the HTML
  // standard matches them (any query or fragment).
  static bool is_frame_document(const url::Url& url) {
    // about:blank?x and about:blank#y match because only the path is compared; an about URL with a
    // host or credentials does not match.
    return url.scheme() == "about" && !url.has_host() && url.username().empty() && url.password().empty() &&
           (url.path() == "blank" || url.path() == "srcdoc");
  }

  // The origin that asks. Where the engine does not name the frame, the
  // request is the page's only when no frame of another origin could have made it.
  static std::string requesting_origin(const PermissionRequester& requester) {
    // An origin named by the engine wins. Otherwise the page's origin is used only when no frame
    // of another origin is present; "null" covers every remaining case.
    if (requester.origin) return *requester.origin;
    if (requester.page_origin && !requester.other_origin_frames) return *requester.page_origin;
    return "null";  // nobody's: refused
  }

  // Only a page that may be in the window downloads anything.
  bool page_may_download(const std::string& label) const {
    // The check uses the web view's current URL. If that URL is missing or does not parse, the
    // download is refused.
    std::optional<std::string> page = app_.backend_->current_url(label);
    std::optional<url::Url> parsed = page ? url::parse(*page) : std::nullopt;
    return parsed && app_.loads_in_window(*parsed);
  }

  // A missing or unparsable start page becomes "null", the same refused origin that
  // requesting_origin uses.
  static std::string origin_of(const std::optional<std::string>& page) {
    std::optional<url::Url> parsed = page ? url::parse(*page) : std::nullopt;
    return parsed ? parsed->origin() : "null";
  }

  // Only windows listed in the configuration have a start page here; any other label gives
  // nullopt.
  std::optional<std::string> start_page_of(std::string_view label) const {
    for (const WindowSettings& settings : app_.context_.config.windows)
      if (settings.label == label) return settings.url;
    return std::nullopt;
  }

  App& app_;
};

namespace {
// The application goes with the last handle only on the UI thread, where its
// windows and web views may be torn down. A task or a watchdog that outlives
// the event loop at the end of the run may drop the last handle elsewhere;
// the application is then left as it is, for the process's end.
void release_on_ui_thread(App* app) {
  // Off the UI thread the App is never deleted. Its windows and web views are then left as they
  // are until the process ends.
  if (app->is_ui_thread()) delete app;
}
}  // namespace

Result<AppHandle> AppBuilder::build(std::shared_ptr<Backend> backend, AppContext context,
                                    std::vector<std::string> args) {
  // The host's own facilities come first, then the program's plugins.
  std::vector<Plugin> plugins = builtin_facilities();
  // The built-in facilities come first, so their setups run first and their navigation hooks are
  // asked first.
  plugins.insert(plugins.end(), plugins_.begin(), plugins_.end());
  App::Hooks hooks{command_handler_, std::move(plugins), page_load_, page_load_failed_, system_event_, setup_};
  // The custom deleter ties the App's destruction to the UI thread. Every later handle(),
  // including those in the Events callbacks, shares this control block.
  AppHandle app(new App(std::move(backend), std::move(context), std::move(hooks), std::move(args)),
                release_on_ui_thread);
  if (Status started = app->start(); !started) return started.error();
  return app;
}

// ---- the application ----

App::App(std::shared_ptr<Backend> backend, AppContext context, Hooks hooks, std::vector<std::string> args)
    : backend_(std::move(backend)),
      context_(std::move(context)),
      hooks_(std::move(hooks)),
      args_(std::move(args)),
      tasks_(std::make_unique<TaskRuntime>(4)),
      events_(std::make_unique<Events>(*this)) {}

App::~App() = default;

Status App::start() {
  // The backend must be initialized before any plugin setup runs, because setups call into it.
  if (Status ready = backend_->init(*events_, context_.config.app_identifier); !ready) return ready.error();
  for (Plugin& plugin : hooks_.plugins) {
    if (plugin.setup) {
      if (Status started = plugin.setup(*this); !started) return started.error();
    }
    // exit_app during a setup sets exit_code_. The remaining setups are then skipped, and run
    // returns that code without starting the loop.
    if (exit_code_) break;  // a second launch has handed over and ends here
  }
  return success();
}

int App::run() {
  if (exit_code_) return *exit_code_;
  int code = backend_->run();
  // After the loop ends, post_to_ui_thread fails at once, so request_on_ui_thread gives nullopt
  // instead of waiting for an answer.
  loop_reachable_ = false;
  // Listeners and handlers hold handles of the application; dropping them
  // with the loop lets the application go.
  std::lock_guard lock(mutex_);
  listeners_.clear();
  window_handlers_.clear();
  tray_handlers_.clear();
  // A code recorded by exit_app takes precedence over the backend's own return value.
  return exit_code_.value_or(code);
}

void App::exit_app(int code) {
  // Only the first requested code is kept, but every call still asks the backend to exit.
  if (!exit_code_) exit_code_ = code;
  backend_->exit(code);
}

void App::on_ready() {
  // Windows are created in configuration order. A label is recorded only after its window exists,
  // and the first failure exits with 101 before setup runs.
  for (const WindowSettings& settings : context_.config.windows) {
    if (Status created = backend_->create_window(settings); !created) {
      setup_failed("failed to create window " + settings.label + ": " + created.error().text);
      return;
    }
    std::lock_guard lock(mutex_);
    window_labels_.push_back(settings.label);
  }
  // Taken out so that it can run only once.
  if (SetupHook setup = std::exchange(hooks_.setup, nullptr)) {
    if (Status done = setup(*this); !done) setup_failed("error encountered during setup hook: " + done.error().text);
  }
}

void App::setup_failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  exit_app(101);
}

JoinHandle App::spawn_task(std::function<void()> task) { return tasks_->spawn(std::move(task)); }

bool App::is_ui_thread() const { return backend_->is_ui_thread(); }

// The result is true only while the loop is reachable and the backend accepted the job; it does
// not mean the job ran.
bool App::post_to_ui_thread(std::function<void()> job) { return loop_reachable_ && backend_->post(std::move(job)); }

std::optional<Window> App::find_window_by_label(std::string_view label) {
  std::lock_guard lock(mutex_);
  for (const std::string& existing : window_labels_)
    if (existing == label) return Window(handle(), existing);
  return std::nullopt;
}

// Plugins without a navigation hook are skipped. A hooked plugin that gives no check refuses the
// URL, and with no hooked plugins at all every URL is allowed.
bool App::loads_in_window(const url::Url& url) const {
  for (const Plugin& plugin : hooks_.plugins) {
    if (!plugin.on_navigation) continue;
    if (!plugin.allows_in_window || !plugin.allows_in_window(url)) return false;
  }
  return true;
}

// For example, "app:ready/v_2" passes, while "a b" and "" fail.
bool App::is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

uint64_t App::listen_app_event(std::string name, Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_[std::move(name)].push_back(std::move(listener));
  // Ids count up from 1 across all names.
  return next_listener_id_++;
}

// Listeners run on the emitting thread, outside the lock, from a copy taken under it.
void App::emit_app_event(std::string_view name, const std::string& payload) {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return;
    listeners = found->second;
  }
  for (auto& listener : listeners) listener(payload);
}

Status App::build_tray_icon(TrayIconSpec spec, std::function<void(App&, const std::string&)> on_menu) {
  std::string id = spec.id;
  // The menu handler is registered only after the backend has created the icon.
  if (Status built = backend_->create_tray_icon(spec); !built) return built.error();
  std::lock_guard lock(mutex_);
  tray_handlers_[id] = std::move(on_menu);
  tray_ids_.push_back(std::move(id));
  return success();
}

bool App::has_tray_icon(std::string_view id) const {
  std::lock_guard lock(mutex_);
  for (const std::string& existing : tray_ids_)
    if (existing == id) return true;
  return false;
}

bool App::set_launcher_count(uint32_t count) {
  return deliver([count](Backend& b) {
    b.set_launcher_count(count);
    return true;
  });
}

namespace {

// The page's responder, shared by the command's Responder and the refusals
// of dispatch, which answers a call that no handler took.
struct PendingAnswer {
  // A page that receives no answer here receives none at all, so dispatch checks answered before
  // it replies itself.
  std::function<void(bool, std::string)> respond;
  bool answered = false;

  void deliver(bool ok, const Json& value) {
    // answered is set before respond runs, so dispatch sees it even if respond calls back into
    // dispatch.
    answered = true;
    // Error texts name the command, and a name is whatever bytes the page sent:
    // bytes that are not UTF-8 are answered as U+FFFD rather than failing the answer.
    respond(ok, value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
};

}  // namespace

void App::dispatch(IncomingCall incoming) {
  // The answer is shared so a handler that answers later, from a task for example, still reaches
  // the page after dispatch has returned.
  auto answer = std::make_shared<PendingAnswer>(PendingAnswer{std::move(incoming.respond)});
  // Before anything else looks at the call: its body is never parsed.
  if (incoming.body.size() > max_command_body_bytes) {
    answer->deliver(false, error_from_string(too_large_text(incoming.command)));
    return;
  }

  // The page that made the call is the frame whose Origin came with it, not
  // the top page: a cross-origin frame is never mistaken for its parent.
  // Calls come in bursts from one frame: its parsed origin is kept for the next.
  if (incoming.origin != last_origin_text_) {
    last_origin_text_ = incoming.origin;
    last_origin_ = url::parse(incoming.origin);
  }
  CallingPage page;
  // Local means the Origin text equals the backend's local page origin exactly. Every other caller
  // is remote, with a url that may be empty.
  page.local = incoming.origin == backend_->local_page_origin();
  if (!page.local) page.url = last_origin_;

  std::optional<std::string> window_label;
  {
    std::lock_guard lock(mutex_);
    // A web view that is not a window's web view leaves window_label empty, and the capability
    // test receives "" for it.
    for (const std::string& label : window_labels_)
      if (label == incoming.webview_label) window_label = label;
  }
  const std::string& name = incoming.command;
  // The channel-data command is answered before the capability test, so every page may call it.
  if (name == channel_data_command) {
    auto data = fetch_channel_data(channels_, incoming.webview_label, incoming.body);
    if (data) answer->deliver(true, std::move(data).value());
    else answer->deliver(false, error_from_string(data.error().text));
    return;
  }
  auto grants = resolve_command_grants(context_.authority, name, window_label.value_or(""), incoming.webview_label, page);
  if (!grants) {
    answer->deliver(false, error_from_string(not_allowed_text(name)));
    return;
  }

  // The grants that admitted the call travel with it, in table order.
  CommandCall call{name,
                   parse_arguments(incoming.body),
                   incoming.webview_label,
                   window_label,
                   handle(),
                   Responder([answer](bool ok, Json value) { answer->deliver(ok, value); }),
                   std::move(*grants)};

  bool handled = false;
  if (std::string_view(name).starts_with(plugin_prefix)) {
    std::string_view rest = std::string_view(name).substr(plugin_prefix.size());
    std::size_t bar = rest.find('|');
    // A "plugin:" name without '|' matches no plugin and ends as not found.
    if (bar != std::string_view::npos) {
      std::string_view plugin_name = rest.substr(0, bar);
      for (Plugin& plugin : hooks_.plugins)
        if (plugin.name == plugin_name && plugin.on_command) handled = plugin.on_command(rest.substr(bar + 1), call);
    }
  } else if (hooks_.command_handler) {
    // The command handler takes the call by move; it is not used again here.
    handled = hooks_.command_handler(std::move(call));
  }
  // A handler that answered and still reported false does not get a second, not-found answer.
  if (!handled && !answer->answered) answer->deliver(false, error_from_string(not_found_text(name)));
}

// ---- Window ----

bool App::deliver(std::function<bool(Backend&)> request) {
  // On the UI thread the result is the request's own outcome. Elsewhere it is only whether the job
  // was posted.
  if (is_ui_thread()) return request(*backend_);
  // The captured handle keeps the App alive until the posted job has run.
  return post_to_ui_thread([app = handle(), request = std::move(request)] { request(app->backend()); });
}

bool Window::navigate(const url::Url& url) const {
  return app_->deliver([label = label_, href = std::string(url.href())](Backend& b) { return b.navigate(label, href); });
}

bool Window::evaluate_script(std::string script) const {
  return app_->deliver(
      [label = label_, script = std::move(script)](Backend& b) { return b.evaluate_script(label, script); });
}

bool Window::show() const {
  return app_->deliver([label = label_](Backend& b) { return b.show_window(label); });
}

bool Window::unminimize() const {
  return app_->deliver([label = label_](Backend& b) { return b.unminimize_window(label); });
}

bool Window::focus() const {
  return app_->deliver([label = label_](Backend& b) { return b.focus_window(label); });
}

bool Window::set_taskbar_overlay(std::optional<RgbaImage> image) const {
  return app_->deliver([label = label_, image = std::move(image)](Backend& b) {
    // When no image is given, the backend receives a null pointer.
    b.set_taskbar_overlay(label, image ? &*image : nullptr);
    return true;
  });
}

// request_on_ui_thread wraps the backend's optional in another optional. A failed post and an
// unreadable URL both end as nullopt here.
std::optional<std::string> Window::read_page_url() const {
  auto url = app_->request_on_ui_thread<std::optional<std::string>>(
      [app = app_, label = label_] { return app->backend().current_url(label); });
  if (!url) return std::nullopt;
  return *url;
}

void Window::subscribe_window_events(std::function<void(const WindowEvent&)> handler) const {
  // This takes mutex_, which on_window_event releases before it calls handlers, so subscribing
  // from inside a handler is possible.
  std::lock_guard lock(app_->mutex_);
  app_->window_handlers_[label_].push_back(std::move(handler));
}

}  // namespace zun::host
