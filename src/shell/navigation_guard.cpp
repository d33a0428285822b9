/*
 * Decides each navigation of the web view and starts whatever browser work it needs.
 * guard_navigation tests the URL in order: sign-in hand-off, window page, other http or https
 * address, anything else. The two browser cases leave through detached tasks so the hook answers
 * at once, and guard_allows_in_window gives the same yes or no without those side effects. The
 * hosts of the compiled-in origins are parsed once and kept in function statics that every check
 * shares.
 */
#include "shell/navigation_guard.h"

#include "config/build_settings.h"
#include "config/settings.h"
#include "host/facilities/opener.h"
#include "shell/handoff.h"
#include "shell/log_event.h"
#include "url/form_urlencoded.h"

namespace zun::shell {
namespace {

constexpr std::string_view login_path = "/login";
constexpr std::string_view auth_start_path = "/api/desktop/auth/start";
constexpr std::string_view callback_key = "callbackUrl";
constexpr std::string_view desktop_web_query = "desktopWeb=1";

// The hosts of the compiled-in origins, as the parser gives them. An origin
// that does not parse leaves an empty host, which no https URL has.
std::string host_of(std::string_view origin) {
  std::optional<url::Url> parsed = url::parse(origin);
  return parsed ? std::string(parsed->host()) : std::string();
}

// Built on first use; the language guarantees this initialisation runs once, even with calls from
// several threads.
const std::string& service_host() {
  static const std::string host = host_of(config::service_origin);
  return host;
}

const std::string& apex_host() {
  static const std::string host = host_of(config::apex_origin);
  return host;
}

bool is_https_on_service_host(const url::Url& url) {
  return url.scheme() == "https" && url.host() == service_host();
}

bool is_login(const url::Url& url) { return is_https_on_service_host(url) && url.path() == login_path; }

bool login_callback_targets_auth_start(const url::Url& url) {
  // For example, "/login?callbackUrl=%2Fapi%2Fdesktop%2Fauth%2Fstart" decodes to a relative path,
  // resolves against the service origin and counts. A callback to any other path or host does not.
  auto pair = find_callback_url(url.query().value_or(std::string_view()));
  if (!pair) return false;
  std::optional<url::Url> target = resolve_service_url(std::move(pair->second));
  return target && callback_targets_auth_start(std::move(*target));
}

// The pages the window shows: the service's and the apex site's, and the offline page.
bool is_window_page(const url::Url& url) {
  // The offline page is compared by its whole href, so a query or fragment added to it turns it
  // into an external or a cancelled navigation.
  return is_service_origin(url) || url.href() == config::offline_page_url();
}

void start_handoff(const host::Window& webview, const url::Url& url) {
  // The URL is copied into the request because the detached task outlives this call.
  HandoffRequest request{webview, url};
  webview.app()->spawn_task([request = std::move(request)]() mutable { run_browser_handoff(std::move(request)); })
      .detach();
}

void start_external_link(const host::Window& webview, const url::Url& url) {
  ExternalLinkRequest request{webview, std::string(url.href())};
  webview.app()->spawn_task([request = std::move(request)]() mutable { open_external_link(std::move(request)); })
      .detach();
}

}  // namespace

host::Plugin navigation_guard_plugin() {
  host::Plugin plugin;
  plugin.name = std::string(navigation_guard_name);
  plugin.on_navigation = &guard_navigation;
  plugin.allows_in_window = &guard_allows_in_window;
  return plugin;
}

bool guard_navigation(const host::Window& webview, const url::Url& url) {
  // Every sign-in URL is also on the service origin, so it is tested first.
  if (is_sign_in_handoff(url)) {
    start_handoff(webview, url);
    return false;
  }
  if (is_window_page(url)) return true;
  if (url.scheme() == "https" || url.scheme() == "http") {
    start_external_link(webview, url);
    return false;
  }
  // Any other scheme, such as mailto: or file:, is cancelled and nothing is opened.
  return false;
}

// This has to stay in step with the cases where guard_navigation returns true.
bool guard_allows_in_window(const url::Url& url) { return !is_sign_in_handoff(url) && is_window_page(url); }

bool is_service_origin(const url::Url& url) {
  return url.scheme() == "https" && (url.host() == apex_host() || url.host() == service_host());
}

bool is_auth_start(const url::Url& url) { return is_https_on_service_host(url) && url.path() == auth_start_path; }

bool is_sign_in_handoff(const url::Url& url) {
  if (is_auth_start(url)) return true;
  if (!is_login(url)) return false;
  if (login_callback_targets_auth_start(url)) return true;
  // The whole query must be exactly "desktopWeb=1"; "desktopWeb=1&x=2", or a login with no query,
  // is not a hand-off.
  return url.query() == desktop_web_query;
}

std::optional<std::pair<std::string, std::string>> find_callback_url(std::string_view query) {
  url::FormPairReader reader(query);
  while (std::optional<url::FormPair> pair = reader.next()) {
    if (pair->first == callback_key) return std::move(*pair);
  }
  return std::nullopt;
}

std::optional<url::Url> resolve_service_url(std::string value) {
  std::optional<url::Url> base = url::parse(config::service_origin);
  if (!base) return std::nullopt;
  std::optional<url::Url> resolved = url::parse(value);
  // A value that is not an absolute URL is read relative to the service origin. A value starting
  // with "//" takes its own host and is kept only when that host is the service host.
  if (!resolved) resolved = url::parse(value, &*base);
  if (!resolved || !is_https_on_service_host(*resolved)) return std::nullopt;
  return resolved;
}

bool callback_targets_auth_start(url::Url url) { return is_auth_start(url); }

void open_external_link(ExternalLinkRequest request) {
  if (!host::open_in_system_browser(*request.webview.app(), request.url_text)) {
    log_event(host::LogLevel::Error, "event=external_browser_open_failed");
  }
}

}  // namespace zun::shell
