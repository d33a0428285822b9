/*
 * Implements the Linux backend on GTK and WebKit, with the default GLib main context as its UI
 * thread. init must run first: it starts GTK, warms the GL driver, builds the web context with its
 * URI schemes and download handling, and creates the loop that run later drives. Work from any
 * thread reaches that loop through post, which wraps each job in a one-shot idle source. Windows
 * live in a map keyed by label; each window's close callback erases its own entry. Desktop roles
 * are forwarded to desktop_, and its callbacks reach the host only once events_ is set.
 */
#include "host/backends/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "gtk_embedded.h"
#include "host/backends/gtk/app_icon.h"
#include "host/backends/gtk/browser_window.h"
#include "host/backends/gtk/gl_warm_up.h"
#include "host/backends/gtk/permission_dialog.h"
#include "host/backends/gtk/web_context.h"
#include "host/core/executable.h"

namespace zun::host::gtk {
namespace {

constexpr std::string_view bridge_script_name = "src/host/backends/gtk/page_bridge.js";
constexpr int window_icon_size = 128;

// Linear search of the embedded files; when the name is missing the window gets an empty script
// instead of an error.
std::string bridge_script() {
  for (const auto& file : embedded::gtk_embedded)
    if (file.name == bridge_script_name) return std::string(file.bytes);
  return {};
}

using Job = std::function<void()>;

// Returning G_SOURCE_REMOVE makes each queued job run once; its heap Job is then deleted by
// free_job, the source's destroy-notify.
gboolean run_job(gpointer data) {
  (*static_cast<Job*>(data))();
  return G_SOURCE_REMOVE;
}
void free_job(gpointer data) { delete static_cast<Job*>(data); }

// Dropping our reference right after attaching leaves the main context as the source's only owner,
// so nothing leaks if the loop never runs.
void queue_on_main_context(Job job, int priority) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  g_source_set_callback(source, run_job, new Job(std::move(job)), free_job);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

// Events from desktop_ and system_events_ that arrive before init sets events_ are dropped, not
// queued.
GtkBackend::GtkBackend()
    : desktop_([this](const std::string& tray_id, const std::string& item_id) {
        if (events_) events_->on_tray_menu(tray_id, item_id);
      }),
      system_events_([this](SystemEvent event) {
        if (events_) events_->on_system_event(event);
      }) {
  desktop_.set_on_toast_activated([this](const std::string& link) {
    if (events_) events_->on_link_activated(link);
  });
  desktop_.set_on_notification_clicked([this](const std::string& arguments) {
    if (events_) events_->on_notification_activated(arguments);
  });
}

GtkBackend::~GtkBackend() {
  windows_.clear();  // before the web context and the routes they use
  if (loop_) g_main_loop_unref(loop_);
}

std::string_view GtkBackend::local_page_origin() const {
  // Static, so the string is built on the first call and shared by every instance.
  static const std::string origin = std::string(local_page_scheme) + "://" + scheme_host;
  return origin;
}

// ---- event loop ----

Status GtkBackend::init(BackendEvents& events, const std::string& app_identifier) {
  events_ = &events;
  ui_thread_ = std::this_thread::get_id();
  // The program name has to be set before GTK opens the display.
  if (!app_identifier.empty()) g_set_prgname(app_identifier.c_str());
  // A failure here returns before the driver thread starts, and leaves loop_ null, so post keeps
  // returning false.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  GlDriverWarmUp gl_driver;  // loads while GTK reads its theme (gl_warm_up.h)
  // GDK would capitalise the name for the class; both halves stay the identifier.
  if (!app_identifier.empty()) gdk_set_program_class(app_identifier.c_str());
  desktop_.set_app_identifier(app_identifier);
  color_scheme_.follow_desktop();
  GObjectPtr<WebKitWebsiteDataManager> website_data = make_website_data(app_identifier);

  // Bounded wait; the web context has to be made after it so that only one thread sets up the
  // driver at a time.
  gl_driver.wait();
  web_context_ = make_web_context(website_data.get());
  routes_.events = events_;
  // A linear scan over the open windows; a view with no window yields nullopt.
  routes_.label_of = [this](WebKitWebView* view) -> std::optional<std::string> {
    for (const auto& [label, window] : windows_)
      if (window->view() == view) return label;
    return std::nullopt;
  };
  register_uri_schemes(web_context_.get(), routes_);
  handle_downloads(web_context_.get(), routes_);
  // Created last, so post accepts work only from here on.
  loop_ = g_main_loop_new(g_main_context_default(), FALSE);
  return success();
}

int GtkBackend::run() {
  // An exit requested before run (from init's callers or a signal) returns its code without
  // queuing anything.
  if (exit_requested_) return exit_code_;
  // Ahead of anything posted during the build: the ready event comes first.
  queue_on_main_context([this] { events_->on_ready(); }, G_PRIORITY_HIGH);
  // Only a running instance listens, and only once its window is under way.
  queue_on_main_context([this] { system_events_.start(); }, G_PRIORITY_DEFAULT_IDLE);
  // The session's end (logout, shutdown), a closed terminal or Ctrl+C ends the
  // program as Quit does: the loop ends and the web context writes its data out.
  for (int signal : {SIGTERM, SIGHUP, SIGINT})
    g_unix_signal_add(
        signal,
        [](gpointer self) {
          // Each handler removes its own source, so it runs once per signal kind.
          static_cast<GtkBackend*>(self)->exit(0);
          return G_SOURCE_REMOVE;
        },
        this);
  // Checked again, since exit may have been called from another thread after the first check.
  if (!exit_requested_) g_main_loop_run(loop_);
  // From here post refuses, so jobs that would never run are not queued.
  loop_ended_ = true;
  return exit_code_;
}

void GtkBackend::exit(int code) {
  // The code is stored before the flag, so a run that sees the flag reads this code.
  exit_code_ = code;
  exit_requested_ = true;
  if (loop_) g_main_loop_quit(loop_);
}

bool GtkBackend::is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

bool GtkBackend::post(std::function<void()> job) {
  // Before init loop_ is null, and after run returns loop_ended_ is set; both cases refuse the
  // job.
  if (loop_ended_ || !loop_) return false;
  queue_on_main_context(std::move(job), G_PRIORITY_DEFAULT);
  return true;
}

// ---- windows ----

BrowserWindow* GtkBackend::find(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

Status GtkBackend::create_window(const WindowSettings& settings) {
  // Needs a successful init.
  if (!web_context_) return fail("the web-view runtime is not started");
  // Labels are unique; a duplicate is refused instead of replacing the live window.
  if (find(settings.label)) return fail("a window labelled " + settings.label + " already exists");
  // The desktop entry and notifications name the program after its first window.
  if (windows_.empty() && !application_named_) {
    g_set_application_name(settings.title.c_str());
    application_named_ = true;
  }
  // The bridge script goes first, so the host's page scripts run after it.
  std::vector<std::string> scripts{bridge_script()};
  for (std::string& script : events_->page_scripts()) scripts.push_back(std::move(script));
  // The close callback erases this label's entry, which destroys the BrowserWindow; the label is
  // captured by value because settings may not outlive the window.
  windows_[settings.label] = std::make_unique<BrowserWindow>(settings, web_context_.get(), scripts, *events_,
                                                             [this, label = settings.label] { windows_.erase(label); });
  // The icon comes once the page's load is under way: turning it into the X
  // property of a window being realized took some 5 ms before the load
  // began. A realized window does not take a new default icon, so the window
  // gets it as its own; dialogs made later take the default.
  if (GObjectPtr<GdkPixbuf> icon = app_icon_pixbuf(window_icon_size, window_icon_size)) {
    // The entry was just inserted, so operator[] finds it and adds nothing.
    gtk_window_set_icon(windows_[settings.label]->window(), icon.get());
    gtk_window_set_default_icon(icon.get());
  }
  return success();
}

// Each window method returns false only for an unknown label.
bool GtkBackend::navigate(const std::string& label, const std::string& url) {
  BrowserWindow* window = find(label);
  if (window) window->load(url);
  return window != nullptr;
}

bool GtkBackend::reload(const std::string& label) {
  BrowserWindow* window = find(label);
  if (window) window->reload();
  return window != nullptr;
}

bool GtkBackend::evaluate_script(const std::string& label, const std::string& script) {
  BrowserWindow* window = find(label);
  if (!window) return false;
  // Passing the length means the script needs no terminating NUL; no callback is given, so results
  // and errors are not reported back.
  webkit_web_view_evaluate_javascript(window->view(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return true;
}

std::optional<std::string> GtkBackend::current_url(const std::string& label) {
  BrowserWindow* window = find(label);
  // Also nullopt before the view has loaded anything.
  const char* uri = window ? webkit_web_view_get_uri(window->view()) : nullptr;
  if (!uri) return std::nullopt;
  return std::string(uri);
}

bool GtkBackend::show_window(const std::string& label) {
  BrowserWindow* window = find(label);
  if (window) gtk_widget_show(GTK_WIDGET(window->window()));
  return window != nullptr;
}

bool GtkBackend::unminimize_window(const std::string& label) {
  BrowserWindow* window = find(label);
  if (window) gtk_window_deiconify(window->window());
  return window != nullptr;
}

bool GtkBackend::focus_window(const std::string& label) {
  BrowserWindow* window = find(label);
  if (window) gtk_window_present(window->window());
  return window != nullptr;
}

void GtkBackend::set_taskbar_overlay(const std::string& label, const RgbaImage* image) {
  if (BrowserWindow* window = find(label)) desktop_.set_taskbar_overlay(window->window(), image);
}

void GtkBackend::set_launcher_count(uint32_t count) { desktop_.set_launcher_count(count); }

// ---- desktop roles ----

Status GtkBackend::create_menu_item(const MenuItemSpec& item) { return desktop_.create_menu_item(item); }
Status GtkBackend::create_menu(const std::vector<MenuItemSpec>& items) { return desktop_.create_menu(items); }
Status GtkBackend::create_tray_icon(const TrayIconSpec& spec) { return desktop_.create_tray_icon(spec); }
Status GtkBackend::set_tray_tooltip(const std::string& tray_id, const std::string& text) {
  return desktop_.set_tray_tooltip(tray_id, text);
}
Status GtkBackend::open_in_system_browser(const std::string& url) { return desktop_.open_in_system_browser(url); }
Status GtkBackend::register_url_schemes(const std::vector<std::string>& schemes) {
  return desktop_.register_url_schemes(schemes);
}
Result<InstanceRole> GtkBackend::claim_single_instance(const std::string& app_identifier,
                                                       std::function<void(std::string)> on_message) {
  return desktop_.claim_single_instance(app_identifier, std::move(on_message));
}
Status GtkBackend::send_to_primary(const std::string& app_identifier, const std::string& message) {
  return desktop_.send_to_primary(app_identifier, message);
}
ToastRuntime& GtkBackend::toast_runtime() { return desktop_.toast_runtime(); }

// ---- process, folders, icon, time ----

Status GtkBackend::spawn_self(const std::vector<std::string>& args) {
  // After an update the path names the new file, which is what starts.
  Result<std::filesystem::path> program = running_executable();
  // If the running path cannot be read, /proc/self/exe is used. For args {"zun", "--x"} the list
  // becomes {program, "--x"}.
  std::vector<std::string> list{program ? program.value().string() : "/proc/self/exe"};
  if (args.size() > 1) list.insert(list.end(), args.begin() + 1, args.end());
  std::vector<char*> argv;
  // argv points into the strings in list, so list must stay alive until the spawn has run.
  for (std::string& arg : list) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return desktop_.hand_over_instance([&]() -> Status {
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      // The message is copied out before g_clear_error frees the error.
      std::string text = error ? error->message : "the program could not be started";
      g_clear_error(&error);
      return fail(text);
    }
    return success();
  });
}

// $XDG_DATA_HOME, or ~/.local/share when it is unset.
std::filesystem::path GtkBackend::app_data_folder() const { return g_get_user_data_dir(); }

// The XDG Downloads folder; the home folder when the user has none set.
std::filesystem::path GtkBackend::downloads_folder() const {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return downloads ? downloads : g_get_home_dir();
}

void GtkBackend::show_in_folder(const std::filesystem::path& file) { desktop_.show_in_folder(file); }

void GtkBackend::ask_permission(const std::string& label, const std::string& origin,
                                const std::vector<Permission>& asked,
                                std::function<void(PermissionAnswer)> answer) {
  BrowserWindow* window = find(label);
  // With no window to attach a dialog to, the answer is given at once as Dismissed.
  if (!window) return answer(PermissionAnswer::Dismissed);
  ask_in_dialog(window->window(), origin, asked, std::move(answer));
}

std::optional<RgbaImage> GtkBackend::load_icon_resource(int width, int height) const {
  return app_icon_rgba(width, height);
}

// Blocks the calling thread; on the UI thread it stalls the main loop too.
void GtkBackend::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace zun::host::gtk

namespace zun::host {
// The factory the portable host calls to get this platform's backend.
std::unique_ptr<Backend> make_backend() { return std::make_unique<gtk::GtkBackend>(); }
}  // namespace zun::host
