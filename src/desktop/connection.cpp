#include "desktop/connection.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "config/settings.h"
#include "desktop/commands.h"
#include "url/url.h"

namespace zun::desktop {
namespace {

constexpr std::string_view unavailable = "unavailable";
constexpr std::string_view untrusted_origin = "untrusted origin";

std::optional<url::Url> page_url(const host::Window& window) {
  auto text = window.read_page_url();
  if (!text) return std::nullopt;
  return url::parse(*text);
}

bool is_service_page(const url::Url& page) { return page.origin() == config::service_origin; }

// Whether the page at `text` is the service's; nullopt when `text` is no URL.
// A page's commands come in bursts, so each thread keeps the verdict on the
// URL it read last ("" is no URL, as the verdict it starts with says).
std::optional<bool> is_service_page_url(const std::string& text) {
  thread_local std::string last_text;
  thread_local std::optional<bool> last_verdict;
  if (text != last_text) {
    auto page = url::parse(text);
    last_verdict = page ? std::optional<bool>(is_service_page(*page)) : std::nullopt;
    last_text = text;
  }
  return last_verdict;
}

bool is_offline_page(const url::Url& page) { return page.href() == config::offline_page_url(); }

// The switch of the watchdog and of a failed load; the navigation meets the guard.
void show_offline_page(const host::Window& window) {
  auto offline = url::parse(config::offline_page_url());
  if (!offline) return;
  (void)window.navigate(*offline);  // posted from another thread; undeliverable means dropped
}

// What Retry does once the caller has passed: a new attempt, then the start page.
host::Status restart_connection(const host::Window& window, host::App& app) {
  // The attempt begins before the navigation, so a failed navigation leaves it running.
  begin_connection_attempt(app);
  auto start = url::parse(config::start_page_url());
  if (!start) return host::fail(std::string(unavailable));
  if (!window.navigate(*start)) return host::fail(std::string(unavailable));
  return host::success();
}

std::shared_ptr<ConnectionState> connection_state(host::App& app) { return app.state().lookup<ConnectionState>(); }

}  // namespace

host::Status ensure_trusted_caller(const host::Window& window) {
  // The URL comes first: a caller whose page cannot be read is "unavailable"
  // whatever its label.
  auto text = window.read_page_url();
  auto service_page = text ? is_service_page_url(*text) : std::nullopt;
  if (!service_page) return host::fail(std::string(unavailable));
  if (window.label() != config::main_window_label) return host::fail(std::string(untrusted_origin));
  if (!*service_page) return host::fail(std::string(untrusted_origin));
  return host::success();
}

void store_connection_state(host::App& app) { (void)app.state().store(std::make_shared<ConnectionState>()); }

void begin_connection_attempt(host::App& app) {
  auto state = connection_state(app);
  if (!state) return;
  // ready before attempt: a watchdog that sees the new number also sees ready reset.
  state->ready.store(false, std::memory_order_seq_cst);
  uint64_t attempt = state->attempt.fetch_add(1, std::memory_order_seq_cst) + 1;
  auto thread = host::OsThread::spawn(0, [app = app.handle(), attempt] { connection_watchdog(app, attempt); });
  if (!thread) {
    std::fprintf(stderr, "fatal: failed to start the connection watchdog thread\n");
    std::abort();
  }
  thread.value().detach();
}

void connection_watchdog(const host::AppHandle& app, uint64_t attempt) {
  app->backend().sleep_for(ready_timeout);
  auto state = connection_state(*app);
  if (!state) return;
  if (state->attempt.load(std::memory_order_seq_cst) != attempt) return;  // a newer attempt runs
  if (state->ready.load(std::memory_order_seq_cst)) return;
  auto window = app->find_window_by_label(config::main_window_label);
  if (!window) return;
  auto page = page_url(*window);
  if (!page || !is_service_page(*page)) return;  // offline, apex or any other page stays
  show_offline_page(*window);
}

bool failure_shows_offline_page(host::LoadFailure failure) {
  switch (failure) {
    case host::LoadFailure::Network:
    case host::LoadFailure::Tls:
    case host::LoadFailure::Other:
      return true;
    case host::LoadFailure::Cancelled:
    case host::LoadFailure::Declined:
      return false;
  }
  return false;
}

void on_page_load_failed(const host::Window& webview, const std::string& url, host::LoadFailure failure) {
  if (webview.label() != config::main_window_label || !failure_shows_offline_page(failure)) return;
  // The offline page itself never fails over to itself.
  if (auto failed = url::parse(url); failed && is_offline_page(*failed)) return;
  show_offline_page(webview);
}

void on_system_event(host::App& app, host::SystemEvent) {
  auto window = app.find_window_by_label(config::main_window_label);
  if (!window) return;
  auto page = page_url(*window);
  if (!page || !is_offline_page(*page)) return;
  (void)restart_connection(*window, app);
}

host::Status desktop_ready(const host::Window& window, host::App& app) {
  if (auto trusted = ensure_trusted_caller(window); !trusted) return trusted;
  auto state = connection_state(app);
  if (!state) return host::fail(std::string(unavailable));
  state->ready.store(true, std::memory_order_seq_cst);
  return host::success();
}

host::Status desktop_retry(const host::Window& window, host::App& app) {
  // Only the offline page itself may retry; an unreadable URL is no offline page.
  if (window.label() != config::main_window_label) return host::fail(std::string(untrusted_origin));
  auto page = page_url(window);
  if (!page || !is_offline_page(*page)) return host::fail(std::string(untrusted_origin));
  return restart_connection(window, app);
}

}  // namespace zun::desktop
