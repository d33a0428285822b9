/*
 * Turns received links into pages of the main window. A link comes either from the start-up list
 * or from the JSON payload of the new-link event. received_link_target gives each link a target,
 * and sign-in callbacks are rebuilt here as a service URL. Each target then travels in its own
 * detached task, which posts navigate_main_window to the UI thread. That job looks up the main
 * window by label at that moment, navigates it, and then shows, unminimizes and focuses it.
 */
#include "shell/deep_links.h"

#include <algorithm>
#include <utility>

#include "config/settings.h"
#include "desktop/deep_link_targets.h"
#include "host/core/json.h"
#include "shell/log_event.h"
#include "url/form_urlencoded.h"

namespace zun::shell {
namespace {

constexpr std::size_t max_token_bytes = 4096;
constexpr std::size_t max_return_to_bytes = 2048;
constexpr std::string_view default_return_to = "/";

// Accepts 1 to 4096 bytes of A–Z, a–z, 0–9, '-', '.' and '_' only, checked on the decoded value,
// so a value holding a space or '%' is rejected whole.
bool is_valid_token(std::string_view token) {
  return !token.empty() && token.size() <= max_token_bytes && std::ranges::all_of(token, [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == '_';
         });
}

// A path on the service only: "//host" and backslashes would let a browser read
// it as another origin, also once an encoded backslash is decoded again.
bool is_valid_return_to(std::string_view path) {
  if (path.empty() || path.size() > max_return_to_bytes || path[0] != '/') return false;
  if (path.size() > 1 && path[1] == '/') return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find("%5C") != std::string_view::npos || path.find("%5c") != std::string_view::npos) return false;
  return std::ranges::none_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool is_sign_in_callback(const url::Url& link) {
  return link.scheme() == config::sign_in_link_scheme && link.has_host() && link.host() == "auth" &&
         link.path() == "/sso";
}

void spawn_dispatch(const host::AppHandle& app, url::Url target) {
  DeepLinkRequest request{app, std::move(target)};
  app->spawn_task([request = std::move(request)]() mutable { dispatch_deep_link(std::move(request)); }).detach();
}

}  // namespace

std::optional<url::Url> sign_in_callback_target(const url::Url& link) {
  if (!is_sign_in_callback(link)) return std::nullopt;
  std::optional<std::string> token;
  std::string return_to(default_return_to);
  url::FormPairReader reader(link.query().value_or(std::string_view()));
  // A later valid token replaces an earlier one and an invalid token is skipped, so
  // "token=a&token=b!" keeps "a". For returnTo the last pair wins and an invalid one resets it to
  // "/", so "returnTo=/x&returnTo=//y" gives "/".
  while (auto pair = reader.next()) {
    auto& [name, value] = *pair;
    if (name == "token" && is_valid_token(value)) token = std::move(value);
    if (name == "returnTo") return_to = is_valid_return_to(value) ? std::move(value) : std::string(default_return_to);
  }
  // Without a valid token the link leads nowhere; a missing or bad returnTo alone only falls back
  // to "/".
  if (!token) return std::nullopt;

  // The target is rebuilt from the configured origin, not from the link, so only the token and
  // returnTo reach the service, encoded again by the serializer.
  auto target = url::parse(config::service_origin);
  if (!target) return std::nullopt;
  target->set_path("/desktop/sso");
  url::FormSerializer query;
  query.append("token", *token).append("returnTo", return_to);
  target->set_query(query.finish());
  return target;
}

std::optional<url::Url> received_link_target(const url::Url& link) {
  // A callback with a valid token is answered here and never reaches deep_link_target; an sso link
  // without a valid token falls through to it.
  if (auto sign_in = sign_in_callback_target(link)) return sign_in;
  return desktop::deep_link_target(link);
}

std::optional<std::vector<url::Url>> parse_json_url_list(std::string_view payload) {
  // The parser's strict mode allows only its white space (space, tab, line
  // feed, carriage return) after the value.
  std::optional<host::Json> list = host::parse_json(payload);
  // All or nothing: a single element that is not a string, or does not parse as a URL, drops the
  // whole list and nothing is dispatched. "[]" gives an empty list and no task.
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<url::Url> links;
  links.reserve(list->size());
  for (const host::Json& element : *list) {
    if (!element.is_string()) return std::nullopt;
    auto link = url::parse(element.get_ref<const std::string&>());
    if (!link) return std::nullopt;
    links.push_back(std::move(*link));
  }
  return links;
}

void handle_deep_links(const host::AppHandle& app, const std::vector<url::Url>& links) {
  for (const url::Url& link : links) {
    // A link without a target is dropped with no record.
    if (auto target = received_link_target(link)) spawn_dispatch(app, std::move(*target));
  }
}

void on_deep_link_event(const host::AppHandle& app, const std::string& payload) {
  if (auto links = parse_json_url_list(payload)) handle_deep_links(app, *links);
}

void dispatch_deep_link(DeepLinkRequest request) {
  // A copy of the handle moves into the UI job, because request.app is still needed to post that
  // job.
  host::AppHandle job_app = request.app;
  log_event(host::LogLevel::Info, "event=deep_link_queued");
  bool posted = request.app->post_to_ui_thread(
      [app = std::move(job_app), target = std::move(request.target)]() mutable {
        navigate_main_window(std::move(app), std::move(target));
      });
  if (!posted) log_event(host::LogLevel::Error, "event=deep_link_dispatch_failed");
}

void navigate_main_window(host::AppHandle app, url::Url target) {
  std::optional<host::Window> window = app->find_window_by_label(config::main_window_label);
  // The window is looked up when the job runs; if no window has the label, the target is dropped
  // after an Error record.
  if (!window) {
    log_event(host::LogLevel::Error, "event=deep_link_main_window_missing");
    return;
  }
  // A refused navigation leaves the window as it was, with no show or focus.
  if (!window->navigate(target)) {
    log_event(host::LogLevel::Error, "event=deep_link_navigation_failed");
    return;
  }
  log_event(host::LogLevel::Info, "event=deep_link_navigation_dispatched");
  // Each step only after the one before was accepted.
  if (!window->show() || !window->unminimize() || !window->focus())
    log_event(host::LogLevel::Warn, "event=deep_link_window_activation_failed");
}

}  // namespace zun::shell
