#include "shell/handoff.h"

#include <optional>
#include <utility>

#include "config/build_settings.h"
#include "host/facilities/opener.h"
#include "shell/handoff_panel.h"
#include "shell/log_event.h"

namespace zun::shell {
namespace {

// Puts the panel job on the UI thread's queue; the panel may appear before or
// after the browser window, but the job is always posted first.
void post_panel(const host::Window& webview, const std::string& url_text) {
  std::optional<std::string> script = handoff_panel_call(config::service_origin, url_text);
  if (!script) return;  // no JSON text, no panel, no record
  HandoffPanelJob job{webview, std::move(*script)};
  const bool posted =
      webview.app()->post_to_ui_thread([job = std::move(job)]() mutable { show_handoff_panel(std::move(job)); });
  if (!posted) log_event(host::LogLevel::Error, "event=browser_handoff_dispatch_failed");
}

}  // namespace

void run_browser_handoff(HandoffRequest request) {
  log_event(host::LogLevel::Info, "event=browser_handoff_queued");
  const std::string url_text(request.sign_in_url.href());
  post_panel(request.webview, url_text);
  // The browser is asked whether or not the panel could be shown: the panel's
  // retry link is the user's way on if the browser does not open.
  if (!host::open_in_system_browser(*request.webview.app(), url_text)) {
    log_event(host::LogLevel::Error, "event=browser_open_failed");
  }
}

void show_handoff_panel(HandoffPanelJob job) {
  // On the UI thread the request is carried out at once; false means it never
  // reached the web view. What the script does in the page is not observed.
  if (!job.webview.evaluate_script(std::move(job.script))) {
    log_event(host::LogLevel::Error, "event=browser_handoff_ui_failed");
  }
}

}  // namespace zun::shell
