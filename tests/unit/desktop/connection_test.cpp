// The caller test, desktop_ready / desktop_retry, the connection watchdog on the
// test backend's fake clock, failed page loads and the system's reconnect events.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/test_app.h"
#include "config/build_settings.h"
#include "config/settings.h"
#include "desktop/commands.h"
#include "desktop/connection.h"
#include "shell/command_dispatcher.h"

namespace zun {
namespace {

using std::chrono::seconds;

// The fixture starts a test app with the desktop command handler, grants, and load-failure and
// system-event hooks wired to the desktop functions. SetUp then stores the connection state and
// clears the recorded requests, so navigations() sees only what the test itself causes.
class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    // The app must be running before the connection state can be stored in it.
    page.start();
    desktop::store_connection_state(page.app());
    // Drops requests made during start-up, so navigation checks begin from empty.
    page.backend().clear_requests();
  }
  void TearDown() override {
    // Let every watchdog wake and end, so none outlives the test; one that has
    // not begun its sleep yet is woken on a later turn.
    EXPECT_TRUE(page.wait_until([this] {
      // One fake hour is past any watchdog's sleep, so each sleeper wakes whatever its deadline.
      page.backend().advance_time(std::chrono::hours(1));
      // A use count of one means the fixture's copy is the only holder of the handle left, so no
      // watchdog is still running.
      return page.handle().use_count() == 1;
    }));
  }

  // lookup gives a pointer, dereferenced unchecked; SetUp has stored the state, so it is present.
  desktop::ConnectionState& state() { return *page.app().state().lookup<desktop::ConnectionState>(); }
  host::Window window(std::string label = "main") { return host::Window(page.handle(), std::move(label)); }
  // An empty optional models a window whose URL cannot be read.
  void show(std::optional<std::string> url, const std::string& label = "main") {
    page.backend().set_current_url(label, std::move(url));
  }
  // Collects the detail of each recorded navigate request, in the order they were made.
  std::vector<std::string> navigations() {
    std::vector<std::string> urls;
    for (const auto& request : page.backend().requests("navigate")) urls.push_back(request.detail);
    return urls;
  }
  // Wakes the sleeping watchdogs after `by` and waits for all of them to end.
  void wake_after(std::chrono::milliseconds by) {
    page.backend().advance_time(by);
    // ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(page.wait_until_idle());
  }

  const std::string service{config::service_origin};
  const std::string offline = config::offline_page_url();
  test::TestApp page{{.handler = &shell::desktop_command_handler,
                      .grants = true,
                      .page_load_failed = desktop::on_page_load_failed,
                      .system_event = desktop::on_system_event}};
};

// Trust needs the label to be exactly "main" and the URL to be on the service origin. Scheme, host
// and port must match, while path, query and fragment may be anything.
TEST_F(Connection, TrustedCallerIsMainOnAServicePage) {
  struct Case {
    std::optional<std::string> url;
    const char* label;
    const char* error;  // nullptr: trusted
  };
  // The host is taken from the service origin so each refused case changes just one part: the
  // scheme, the port or a subdomain.
  const std::string host(url::parse(service)->host());
  for (const Case& c : std::vector<Case>{
           {service, "main", nullptr},
           {service + "/desktop/inbox?tab=1#x", "main", nullptr},
           {std::nullopt, "main", "unavailable"},
           {std::nullopt, "other", "unavailable"},  // the URL is read first
           {"not a url", "main", "unavailable"},
           {service + "/", "Main", "untrusted origin"},
           {service + "/", "other", "untrusted origin"},
           {"http://" + host + "/desktop", "main", "untrusted origin"},
           {"https://" + host + ":8443/desktop", "main", "untrusted origin"},
           {"https://eu." + host + "/", "main", "untrusted origin"},
           {std::string(config::apex_origin) + "/", "main", "untrusted origin"},
           {offline, "main", "untrusted origin"},
           {"data:text/html,hi", "main", "untrusted origin"},
       }) {
    show(c.url, c.label);
    host::Status trusted = desktop::ensure_trusted_caller(window(c.label));
    // On failure the error text is compared; a call that wrongly succeeds yields "" so the
    // mismatch shows.
    if (!c.error) EXPECT_TRUE(trusted.ok()) << c.url.value_or("none") << " in " << c.label;
    else EXPECT_EQ(trusted.ok() ? "" : trusted.error().text, c.error) << c.url.value_or("none") << " in " << c.label;
  }
}

// A refused call leaves ready false. Two accepted calls in a row both succeed, and neither begins
// an attempt, so attempt stays 0.
TEST_F(Connection, ReadyNeedsATrustedCaller) {
  show(std::string(config::apex_origin) + "/");
  auto refused = desktop::desktop_ready(window(), page.app());
  EXPECT_EQ(refused.ok() ? "" : refused.error().text, "untrusted origin");
  EXPECT_FALSE(state().ready.load());
  show(service + "/desktop?a=1#b");
  EXPECT_TRUE(desktop::desktop_ready(window(), page.app()).ok());
  EXPECT_TRUE(desktop::desktop_ready(window(), page.app()).ok());
  EXPECT_TRUE(state().ready.load());
  EXPECT_EQ(state().attempt.load(), 0u);
}

// Retry is allowed only when the URL equals the offline page exactly, in window "main"; even an
// empty "?" or a fragment is refused.
TEST_F(Connection, RetryOnlyFromTheExactOfflinePage) {
  struct Case {
    std::optional<std::string> url;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{{offline + "?lang=ko", "main"},
                                         {offline + "?", "main"},
                                         {offline + "#retry", "main"},
                                         {std::string(config::local_page_origin) + "/other.html", "main"},
                                         {service + "/desktop", "main"},
                                         {std::nullopt, "main"},  // unreadable: untrusted, not unavailable
                                         {offline, "other"},
                                         {offline, "Main"}}) {
    show(c.url, c.label);
    auto refused = desktop::desktop_retry(window(c.label), page.app());
    EXPECT_EQ(refused.ok() ? "" : refused.error().text, "untrusted origin") << c.url.value_or("none") << c.label;
  }
  // Refused retries begin no attempt and navigate nowhere.
  EXPECT_EQ(state().attempt.load(), 0u);
  EXPECT_TRUE(navigations().empty());
}

// A retry increments attempt, clears ready and navigates the main window to the start page, one
// request per retry.
TEST_F(Connection, RetryBeginsAnAttemptAndReturnsToTheService) {
  state().ready = true;
  show(offline);
  EXPECT_TRUE(desktop::desktop_retry(window(), page.app()).ok());
  EXPECT_EQ(state().attempt.load(), 1u);
  EXPECT_FALSE(state().ready.load());
  EXPECT_EQ(navigations(), std::vector<std::string>{config::start_page_url()});
  // The parser lower-cases the scheme before the exact comparison.
  show("ZUN-LOCAL://localhost/index.html");
  EXPECT_TRUE(desktop::desktop_retry(window(), page.app()).ok());
  EXPECT_EQ(state().attempt.load(), 2u);
}

// The attempt is counted before the navigation, so a failed navigate still leaves attempt 1 and a
// sleeping watchdog. The wait makes sure that watchdog has begun before teardown wakes it.
TEST_F(Connection, RetryWhoseNavigationFailsStillBeganItsAttempt) {
  show(offline);
  page.backend().fail("navigate");
  auto retried = desktop::desktop_retry(window(), page.app());
  EXPECT_EQ(retried.ok() ? "" : retried.error().text, "unavailable");
  EXPECT_EQ(state().attempt.load(), 1u);
  page.backend().wait_for_sleepers(1);
}

// Goes through call_once with the local page origin, the same way the offline page calls it; the
// answer carries a null value.
TEST_F(Connection, RetryThroughTheBridgeFromTheOfflinePage) {
  show(offline);
  auto answer = page.call_once("desktop_retry", std::string(config::local_page_origin));
  EXPECT_TRUE(answer.ok);
  EXPECT_TRUE(answer.value.is_null());
  EXPECT_EQ(state().attempt.load(), 1u);
}

// begin_connection_attempt raises attempt to 1, clears ready and starts one watchdog.
TEST_F(Connection, SetUpStepsStoreTheStateAndBeginAttemptOne) {
  desktop::store_connection_state(page.app());  // a second store keeps the first state
  state().ready = true;
  desktop::begin_connection_attempt(page.app());
  EXPECT_EQ(state().attempt.load(), 1u);
  EXPECT_FALSE(state().ready.load());
  page.backend().wait_for_sleepers(1);
}

// One second short of ready_timeout the watchdog still sleeps and nothing navigates. The last
// second wakes it, and because no ready came while a service page showed, it navigates to the
// offline page.
TEST_F(Connection, WatchdogSwitchesAServicePageThatNeverReportedReady) {
  show(service + "/desktop");
  desktop::begin_connection_attempt(page.app());
  page.backend().wait_for_sleepers(1);
  page.backend().advance_time(desktop::ready_timeout - seconds(1));
  page.backend().wait_for_sleepers(1);  // still asleep
  EXPECT_TRUE(navigations().empty());
  wake_after(seconds(1));
  EXPECT_EQ(navigations(), std::vector<std::string>{offline});
}

// Ready comes before the watchdog's deadline, and the one second after it must reach that
// deadline, since wake_after waits for the watchdog to end. Finding ready set, it leaves the page
// alone.
TEST_F(Connection, ReadyAt24SecondsKeepsTheServicePage) {
  show(service + "/desktop");
  desktop::begin_connection_attempt(page.app());
  page.backend().wait_for_sleepers(1);
  page.backend().advance_time(seconds(24));
  page.backend().wait_for_sleepers(1);
  ASSERT_TRUE(desktop::desktop_ready(window(), page.app()).ok());
  wake_after(seconds(1));
  EXPECT_TRUE(navigations().empty());
}

// The retry clears the ready set during attempt 1. Attempt 2's watchdog finds a service page
// without ready and navigates offline, after the retry's start-page navigation. Attempt 1's
// watchdog adds nothing.
TEST_F(Connection, ReadyBeforeARetryDoesNotCountForTheNewAttempt) {
  show(service + "/desktop");
  desktop::begin_connection_attempt(page.app());
  ASSERT_TRUE(desktop::desktop_ready(window(), page.app()).ok());
  show(offline);
  ASSERT_TRUE(desktop::desktop_retry(window(), page.app()).ok());
  show(service + "/desktop");
  page.backend().wait_for_sleepers(2);
  wake_after(desktop::ready_timeout);
  EXPECT_EQ(navigations(), (std::vector<std::string>{config::start_page_url(), offline}));
}

// Two watchdogs sleep and both wake, but only one offline navigation follows: only the newest
// attempt's watchdog acts.
TEST_F(Connection, OnlyTheNewestOfTwoQuickAttemptsActs) {
  show(service + "/desktop");
  desktop::begin_connection_attempt(page.app());
  desktop::begin_connection_attempt(page.app());
  EXPECT_EQ(state().attempt.load(), 2u);
  page.backend().wait_for_sleepers(2);
  wake_after(desktop::ready_timeout);
  EXPECT_EQ(navigations(), std::vector<std::string>{offline});
}

// Each loop begins a fresh attempt and wakes it; the watchdog never navigates from the apex, the
// offline page, plain http on the service host or an unreadable URL.
TEST_F(Connection, WatchdogLeavesOtherPagesAlone) {
  const std::string host(url::parse(service)->host());
  for (const std::optional<std::string>& url :
       std::vector<std::optional<std::string>>{std::string(config::apex_origin) + "/", offline,
                                               "http://" + host + "/desktop", std::nullopt}) {
    show(url);
    desktop::begin_connection_attempt(page.app());
    page.backend().wait_for_sleepers(1);
    wake_after(desktop::ready_timeout);
    EXPECT_TRUE(navigations().empty()) << url.value_or("unreadable");
  }
}

// With the main window destroyed, the watchdog wakes and ends without navigating.
TEST_F(Connection, WatchdogEndsWhenThereIsNoMainWindow) {
  show(service + "/desktop");
  desktop::begin_connection_attempt(page.app());
  page.backend().wait_for_sleepers(1);
  page.backend().events().on_window_event("main", host::WindowEvent{host::WindowEventKind::Destroyed});
  wake_after(desktop::ready_timeout);
  EXPECT_TRUE(navigations().empty());
}

// Network, Tls and Other failures in "main" navigate to the offline page, whatever the failed URL
// is, even the apex or an empty URL. Cancelled and Declined failures, other windows and a failure
// of the offline page itself do not.
TEST_F(Connection, FailedLoadsOfTheMainPageShowTheOfflinePageUnlessStoppedOrDeclined) {
  using host::LoadFailure;
  const std::string apex = std::string(config::apex_origin) + "/about";
  struct Case {
    LoadFailure failure;
    std::string url;
    const char* label;
    bool offline;
  };
  for (const Case& c : std::vector<Case>{
           {LoadFailure::Network, service + "/desktop", "main", true},
           {LoadFailure::Tls, service + "/acme/chat", "main", true},
           {LoadFailure::Other, service + "/desktop/sso?token=t", "main", true},
           {LoadFailure::Network, apex, "main", true},
           {LoadFailure::Network, "", "main", true},  // the engine may not name it
           {LoadFailure::Cancelled, service + "/desktop", "main", false},
           {LoadFailure::Declined, service + "/desktop", "main", false},
           {LoadFailure::Network, service + "/desktop", "other", false},
           {LoadFailure::Network, offline, "main", false},  // never a loop onto itself
           {LoadFailure::Other, offline, "main", false},
       }) {
    // Cleared for each case, so each row's navigations are checked on their own.
    page.backend().clear_requests();
    show(c.url, c.label);
    // The failed URL is also shown in the window, so the handler sees the same page on both sides.
    page.backend().events().on_page_load_failed(c.label, c.url, c.failure);
    EXPECT_EQ(navigations(), c.offline ? std::vector<std::string>{offline} : std::vector<std::string>{})
        << static_cast<int>(c.failure) << " " << c.url << " in " << c.label;
  }
  EXPECT_EQ(state().attempt.load(), 0u) << "a failed load begins no attempt";
}

// The failed load navigates offline at once. The watchdog then wakes on the offline page, which is
// not a service page, so it adds no second navigation.
TEST_F(Connection, AWatchdogAfterAFailedLoadFindsTheOfflinePageAndLeavesIt) {
  show(service + "/desktop");
  desktop::begin_connection_attempt(page.app());
  page.backend().events().on_page_load_failed("main", service + "/desktop", host::LoadFailure::Network);
  page.backend().wait_for_sleepers(1);
  wake_after(desktop::ready_timeout);
  EXPECT_EQ(navigations(), std::vector<std::string>{offline});
}

// The first loop shows that network-available and resumed events do nothing unless the URL is the
// exact offline page; even offline + "?x" is ignored.
TEST_F(Connection, SystemEventsRetryFromTheOfflinePageOnly) {
  const std::string host(url::parse(service)->host());
  for (host::SystemEvent event : {host::SystemEvent::NetworkAvailable, host::SystemEvent::Resumed}) {
    for (const std::optional<std::string>& url :
         std::vector<std::optional<std::string>>{service + "/desktop", offline + "?x", std::nullopt}) {
      show(url);
      page.backend().events().on_system_event(event);
    }
    EXPECT_TRUE(navigations().empty());
    EXPECT_EQ(state().attempt.load(), 0u);
  }
  // Each event while the offline page shows is one attempt, as one Retry.
  uint64_t attempts = 0;
  for (host::SystemEvent event : {host::SystemEvent::NetworkAvailable, host::SystemEvent::Resumed}) {
    // Each event is checked against its own navigations.
    page.backend().clear_requests();
    // Setting ready first shows that the event clears it, as a retry does.
    state().ready = true;
    show(offline);
    page.backend().events().on_system_event(event);
    EXPECT_EQ(state().attempt.load(), ++attempts);
    EXPECT_FALSE(state().ready.load());
    EXPECT_EQ(navigations(), std::vector<std::string>{config::start_page_url()});
  }
  // Both event-driven attempts left a sleeping watchdog; this waits for both before teardown wakes
  // them.
  page.backend().wait_for_sleepers(2);
}

}  // namespace
}  // namespace zun
