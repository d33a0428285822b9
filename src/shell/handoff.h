#pragma once
// The browser sign-in hand-off: a status panel over the page that asked for
// the sign-in, and the sign-in URL opened in the user's default browser.
#include <string>

#include "host/core/app.h"
#include "url/url.h"

namespace zun::shell {

// What the navigation guard hands to the task: the web view that asked for
// the navigation and the whole navigation URL as the guard saw it.
struct HandoffRequest {
  host::Window webview;
  url::Url sign_in_url;
};

// The panel script for one web view, run once on the UI thread.
struct HandoffPanelJob {
  host::Window webview;
  std::string script;
};

// Runs as a task on the async runtime: posts the panel job to the UI thread,
// then asks the browser in every case, without waiting for the panel.
void run_browser_handoff(HandoffRequest request);

// Runs on the UI thread: evaluates the panel script in the web view's page.
void show_handoff_panel(HandoffPanelJob job);

}  // namespace zun::shell
