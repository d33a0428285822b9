#pragma once
// Deep links from the start and from later launches, turned into service pages
// of the main window. Nothing here records a link, a token or a URL.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"
#include "url/url.h"

namespace zun::shell {

// What one link hands to its task: its own application handle and the page.
struct DeepLinkRequest {
  host::AppHandle app;
  url::Url target;
};

// One detached task per link that has a target; never waits.
void handle_deep_links(const host::AppHandle& app, const std::vector<url::Url>& links);
// The listener of the deep-link facility's new-link event; the payload is a JSON list of URLs.
void on_deep_link_event(const host::AppHandle& app, const std::string& payload);
// A task: posts navigate_main_window to the UI thread.
void dispatch_deep_link(DeepLinkRequest request);
// UI thread: navigates window "main" to `target`, then shows, unminimizes and focuses it.
void navigate_main_window(host::AppHandle app, url::Url target);

// A JSON array of absolute URL texts with nothing but white space after it;
// any other payload gives none, whole.
[[nodiscard]] std::optional<std::vector<url::Url>> parse_json_url_list(std::string_view payload);
// The service's sign-in page for a tnwzun://auth/sso link that carries a valid
// token; none for every other link.
[[nodiscard]] std::optional<url::Url> sign_in_callback_target(const url::Url& link);
// The page a received link leads to: a sign-in callback's, else deep_link_target's.
[[nodiscard]] std::optional<url::Url> received_link_target(const url::Url& link);

}  // namespace zun::shell
