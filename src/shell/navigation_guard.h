#pragma once
// The navigation guard: decides, before a navigation of the application's web
// view begins, whether it may load in the window. Sign-in navigations go to the
// user's browser with a status panel over the page, pages of the service and the
// maker's apex site load, the offline page loads, other web addresses open in
// the browser, and everything else is cancelled.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/core/app.h"
#include "url/url.h"

namespace zun::shell {

inline constexpr std::string_view navigation_guard_name = "tnw-navigation-guard";

// The program's own plugin: its name and the navigation hook, with the hook's
// side-effect-free check, nothing else.
[[nodiscard]] host::Plugin navigation_guard_plugin();

// The hook. Runs on the UI thread and answers at once: true lets the
// navigation go ahead, false cancels it. Any browser start happens in a task.
[[nodiscard]] bool guard_navigation(const host::Window& webview, const url::Url& url);
// What guard_navigation answers for the URL, without starting anything: the
// host asks it for navigations that may not hand anything to the browser.
[[nodiscard]] bool guard_allows_in_window(const url::Url& url);

// An https URL on the service host or the apex host, whatever else it holds.
[[nodiscard]] bool is_service_origin(const url::Url& url);
// https, the service host and exactly the path "/api/desktop/auth/start".
[[nodiscard]] bool is_auth_start(const url::Url& url);
// A navigation that starts the desktop sign-in: the auth start itself, a
// "/login" whose first callbackUrl leads to it, or "/login?desktopWeb=1".
[[nodiscard]] bool is_sign_in_handoff(const url::Url& url);

// The first pair of `query` whose decoded name is exactly "callbackUrl", as
// decoded name and value; later pairs of that name are never looked at.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> find_callback_url(std::string_view query);
// The callback value as a URL: parsed on its own, else against the service
// origin; kept only when it is https on exactly the service host.
[[nodiscard]] std::optional<url::Url> resolve_service_url(std::string value);
[[nodiscard]] bool callback_targets_auth_start(url::Url url);

// What a task needs to open a web address outside the window.
struct ExternalLinkRequest {
  host::Window webview;
  std::string url_text;
};

// Runs as a task: asks the system-browser opener for the address and records
// a failure; the page in the window is left as it is.
void open_external_link(ExternalLinkRequest request);

}  // namespace zun::shell
