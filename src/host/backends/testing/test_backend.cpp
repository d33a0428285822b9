/*
 * Provides an in-process Backend for tests. make_backend hands out a TestBackend, and the newest
 * one becomes what last_test_backend returns. Most Backend calls go through record, which logs a
 * Request under the mutex and returns a scripted failure when one is set for that kind. Tests then
 * assert on the log and drive the failure paths. Posted jobs wait in a queue that drain or run
 * executes on the calling thread, and that thread becomes the UI thread. A fake clock, moved only
 * by advance_time, wakes threads blocked in sleep_for through the clock_changed_ condition
 * variable.
 */
#include "host/backends/testing/test_backend.h"

#include <cstdlib>

namespace zun::host::testing {
namespace {
// Each constructor sets this and only the destructor of that same instance clears it, so a backend
// built later replaces an earlier one here.
TestBackend* last_backend = nullptr;
}  // namespace

TestBackend& last_test_backend() {
  // Aborts instead of handing out a dangling reference when no TestBackend is alive, for example
  // when a test asks before any app has called make_backend.
  if (!last_backend) std::abort();
  return *last_backend;
}

}  // namespace zun::host::testing

namespace zun::host {
// Each call builds a fresh TestBackend, whose constructor makes it the one last_test_backend
// returns.
std::unique_ptr<Backend> make_backend() { return std::make_unique<testing::TestBackend>(); }
}  // namespace zun::host

namespace zun::host::testing {

// The constructing thread counts as the UI thread until run or drain claims another. Both folders
// default to fixed names under the system temp directory until a test sets others.
TestBackend::TestBackend() : ui_thread_(std::this_thread::get_id()) {
  data_folder_ = std::filesystem::temp_directory_path() / "zun-test-data";
  downloads_folder_ = std::filesystem::temp_directory_path() / "zun-test-downloads";
  last_backend = this;
}

TestBackend::~TestBackend() {
  // Clears the global only while it still points here, so destroying an older backend after a
  // newer one was built keeps the newer one reachable.
  if (last_backend == this) last_backend = nullptr;
}

Status TestBackend::record(std::string kind, std::string target, std::string detail) {
  std::lock_guard lock(mutex_);
  // The lookup happens before kind is moved into the Request. A request is logged even when it is
  // scripted to fail, so the log shows attempts as well as successes.
  auto failure = failures_.find(kind);
  requests_.push_back(Request{std::move(kind), std::move(target), std::move(detail)});
  if (failure != failures_.end()) return host::fail(failure->second);
  return success();
}

std::vector<Request> TestBackend::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Copies the matching requests in logged order; a kind never seen gives an empty vector.
std::vector<Request> TestBackend::requests(std::string_view kind) const {
  std::lock_guard lock(mutex_);
  std::vector<Request> found;
  for (const Request& request : requests_)
    if (request.kind == kind) found.push_back(request);
  return found;
}

void TestBackend::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void TestBackend::fail(std::string kind, std::string error_text) {
  std::lock_guard lock(mutex_);
  // Calling fail again for the same kind replaces its error text.
  failures_[std::move(kind)] = std::move(error_text);
}

void TestBackend::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

std::size_t TestBackend::drain() {
  {
    std::lock_guard lock(mutex_);
    // The caller becomes the UI thread so that is_ui_thread answers true inside the jobs it runs.
    ui_thread_ = std::this_thread::get_id();
  }
  std::size_t ran = 0;
  // The lock is retaken for each job and released before the job runs. A job may therefore post
  // more jobs, which run in this same drain, or call other locking methods. The loop ends only
  // when the queue is found empty.
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
    ++ran;
  }
}

void TestBackend::make_loop_unreachable() {
  std::lock_guard lock(mutex_);
  loop_reachable_ = false;
  // Jobs already queued are dropped without running.
  queue_.clear();
}

void TestBackend::set_current_url(const std::string& label, std::optional<std::string> url) {
  std::lock_guard lock(mutex_);
  urls_[label] = std::move(url);
}

std::optional<int> TestBackend::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void TestBackend::advance_time(std::chrono::milliseconds by) {
  {
    std::lock_guard lock(mutex_);
    // The notify comes after the lock is released; each sleeper then rechecks its own deadline
    // against the new now_.
    now_ += by;
  }
  clock_changed_.notify_all();
}

void TestBackend::wait_for_sleepers(std::size_t count) {
  std::unique_lock lock(mutex_);
  // sleep_for notifies the same condition variable when a sleeper arrives, which is what wakes
  // this wait. For example, wait_for_sleepers(1) returns once one thread blocks in sleep_for.
  clock_changed_.wait(lock, [&] { return sleepers_ >= count; });
}

void TestBackend::deliver_to_primary(std::string message) {
  // The callback is copied under the lock and called outside it, so it may call back into the
  // backend. Nothing is delivered unless claim_single_instance stored a callback while the role
  // was Primary.
  std::function<void(std::string)> on_message;
  {
    std::lock_guard lock(mutex_);
    on_message = on_message_;
  }
  if (on_message) on_message(std::move(message));
}

Status TestBackend::init(BackendEvents& events, const std::string& app_identifier) {
  // events_ is kept even when init is scripted to fail, because it is stored before record runs.
  events_ = &events;
  return record("init", "", app_identifier);
}

int TestBackend::run() {
  {
    std::lock_guard lock(mutex_);
    ui_thread_ = std::this_thread::get_id();
  }
  // Needs init to have set events_. Jobs posted from on_ready run in the drain that follows, and
  // run returns once the queue is empty, giving the first exit code or 0.
  events_->on_ready();
  drain();
  return exit_code().value_or(0);
}

void TestBackend::exit(int code) {
  {
    std::lock_guard lock(mutex_);
    // Only the first exit code is kept; later exits are still logged with their own code.
    if (!exit_code_) exit_code_ = code;
  }
  (void)record("exit", "", std::to_string(code));
}

bool TestBackend::is_ui_thread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == ui_thread_;
}

bool TestBackend::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  // Once make_loop_unreachable was called, the job is dropped and false tells the caller it will
  // never run.
  if (!loop_reachable_) return false;
  queue_.push_back(std::move(job));
  return true;
}

Status TestBackend::create_window(const WindowSettings& settings) {
  Status created = record("create_window", settings.label, settings.url);
  // A successful create_window also navigates to the window's URL through the hooks, so the log
  // shows create_window followed by navigate. A scripted create_window failure logs no navigate.
  if (created) navigate(settings.label, settings.url);
  return created;
}

bool TestBackend::navigate(const std::string& label, const std::string& url) {
  if (!record("navigate", label, url)) return false;
  // As a real web view does: the navigation meets the hooks before it loads.
  report_navigation(label, NavigationRequest{url, NavigationKind::TopLevel, false});
  return true;
}

bool TestBackend::report_navigation(const std::string& label, const NavigationRequest& request) {
  // Before init there are no events, so every navigation is refused. Only allowed top-level
  // navigations replace the window's current URL.
  bool allowed = events_ && events_->on_navigation(label, request);
  if (allowed && request.kind == NavigationKind::TopLevel) set_current_url(label, request.url);
  return allowed;
}

bool TestBackend::reload(const std::string& label) { return static_cast<bool>(record("reload", label, "")); }

void TestBackend::ask_permission(const std::string& label, const std::string& origin,
                                 const std::vector<Permission>& asked,
                                 std::function<void(PermissionAnswer)> answer) {
  // Each Permission's underlying value indexes this table. The detail is the origin, a space and
  // the names joined by commas, e.g. "camera,microphone" for two asked permissions.
  static constexpr const char* names[] = {"camera", "microphone", "screen", "location"};
  std::string what;
  for (Permission permission : asked) {
    if (!what.empty()) what += ',';
    what += names[static_cast<int>(permission)];
  }
  (void)record("ask_permission", label, origin + " " + what);
  std::lock_guard lock(mutex_);
  // The callback is queued even when ask_permission is scripted to fail;
  // answer_permission_question consumes queued callbacks oldest first.
  permission_answers_.push_back(std::move(answer));
}

void TestBackend::answer_permission_question(PermissionAnswer given) {
  std::function<void(PermissionAnswer)> answer;
  {
    std::lock_guard lock(mutex_);
    if (permission_answers_.empty()) return;
    answer = std::move(permission_answers_.front());
    permission_answers_.pop_front();
  }
  // Runs outside the lock so the callback may call back in. With no open question the given answer
  // is simply dropped.
  answer(given);
}

bool TestBackend::evaluate_script(const std::string& label, const std::string& script) {
  return static_cast<bool>(record("evaluate_script", label, script));
}

std::optional<std::string> TestBackend::current_url(const std::string& label) {
  // A scripted failure, an unknown label and a URL set to nullopt all give nullopt.
  if (!record("current_url", label, "")) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto found = urls_.find(label);
  return found == urls_.end() ? std::nullopt : found->second;
}

bool TestBackend::show_window(const std::string& label) { return static_cast<bool>(record("show_window", label, "")); }
bool TestBackend::unminimize_window(const std::string& label) {
  return static_cast<bool>(record("unminimize_window", label, ""));
}
bool TestBackend::focus_window(const std::string& label) { return static_cast<bool>(record("focus_window", label, "")); }

void TestBackend::set_taskbar_overlay(const std::string& label, const RgbaImage* image) {
  // A failed call leaves the stored overlay as it was. A null image logs "none" and stores
  // nullopt; otherwise a copy of the image is stored.
  if (!record("set_taskbar_overlay", label, image ? "image" : "none")) return;
  std::lock_guard lock(mutex_);
  overlays_[label] = image ? std::optional<RgbaImage>(*image) : std::nullopt;
}

void TestBackend::set_launcher_count(uint32_t count) {
  (void)record("set_launcher_count", "", std::to_string(count));
}

std::optional<RgbaImage> TestBackend::overlay(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto found = overlays_.find(label);
  return found == overlays_.end() ? std::nullopt : found->second;
}

Status TestBackend::create_menu_item(const MenuItemSpec& item) { return record("create_menu_item", item.id, item.text); }

Status TestBackend::create_menu(const std::vector<MenuItemSpec>& items) {
  std::string ids;
  // Joins the ids with commas without a leading separator; items "a" and "b" give "a,b".
  for (const MenuItemSpec& item : items) ids += (ids.empty() ? "" : ",") + item.id;
  return record("create_menu", "", ids);
}

Status TestBackend::create_tray_icon(const TrayIconSpec& spec) {
  // The detail is the tooltip, with " +image" appended when the spec carries an image.
  return record("create_tray_icon", spec.id, spec.tooltip + (spec.image ? " +image" : ""));
}

Status TestBackend::set_tray_tooltip(const std::string& tray_id, const std::string& text) {
  return record("set_tray_tooltip", tray_id, text);
}

Status TestBackend::open_in_system_browser(const std::string& url) { return record("open_in_system_browser", "", url); }
void TestBackend::show_in_folder(const std::filesystem::path& file) {
  (void)record("show_in_folder", "", file.string());
}

Status TestBackend::register_url_schemes(const std::vector<std::string>& schemes) {
  std::string list;
  for (const std::string& scheme : schemes) list += (list.empty() ? "" : ",") + scheme;
  return record("register_url_schemes", "", list);
}

Result<InstanceRole> TestBackend::claim_single_instance(const std::string& app_identifier,
                                                        std::function<void(std::string)> on_message) {
  // On a scripted failure its error is returned and the callback is not stored. For a Secondary
  // role the callback is discarded too, so deliver_to_primary then does nothing.
  if (Status claimed = record("claim_single_instance", "", app_identifier); !claimed) return claimed.error();
  std::lock_guard lock(mutex_);
  if (role_ == InstanceRole::Primary) on_message_ = std::move(on_message);
  return role_;
}

Status TestBackend::send_to_primary(const std::string& app_identifier, const std::string& message) {
  if (Status sent = record("send_to_primary", "", app_identifier); !sent) return sent;
  std::lock_guard lock(mutex_);
  // The Request detail holds the app identifier, while the message text itself is kept in sent_
  // for sent_to_primary.
  sent_.push_back(message);
  return success();
}

Status TestBackend::spawn_self(const std::vector<std::string>& args) {
  std::string list;
  // Arguments are joined with single spaces.
  for (const std::string& arg : args) list += (list.empty() ? "" : " ") + arg;
  return record("spawn_self", "", list);
}

std::optional<RgbaImage> TestBackend::load_icon_resource(int width, int height) const {
  std::lock_guard lock(mutex_);
  if (!icon_) return std::nullopt;
  // Returns a copy of the configured icon, relabelled with the asked size, with its pixel buffer
  // resized to width*height*4 bytes. Existing bytes are kept and added ones are zero, so a 16x16
  // request gives 1024 bytes.
  RgbaImage image = *icon_;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return image;
}

// This is the default runtime unless set_toast_runtime installed another.
ToastRuntime& TestBackend::toast_runtime() { return *toast_runtime_; }

void TestBackend::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // The deadline is measured on the fake clock from entry. With now_ at 100 ms and a 50 ms sleep,
  // the thread wakes once advance_time has brought now_ to 150 ms or more.
  const auto deadline = now_ + duration;
  ++sleepers_;
  // Tells wait_for_sleepers that the sleeper count has grown.
  clock_changed_.notify_all();
  clock_changed_.wait(lock, [&] { return now_ >= deadline; });
  // Decremented after waking, so sleepers_ counts only threads still waiting.
  --sleepers_;
}

}  // namespace zun::host::testing
