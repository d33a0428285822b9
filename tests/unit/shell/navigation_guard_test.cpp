#include "shell/navigation_guard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "config/build_settings.h"
#include "config/settings.h"
#include "guard_fixture.h"
#include "url/url.h"

namespace zun::shell {
namespace {

enum class Verdict {
  Allow,     // loads in the window
  Handoff,   // cancelled; the sign-in goes to the browser with the panel
  External,  // cancelled; opened in the browser
  Cancel,    // cancelled; no task, no record
};

const char* name_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::Allow: return "Allow";
    case Verdict::Handoff: return "Handoff";
    case Verdict::External: return "External";
    case Verdict::Cancel: return "Cancel";
  }
  return "?";
}

std::string host_of(std::string_view origin) { return std::string(url::parse(origin)->host()); }

void replace_all(std::string& text, std::string_view key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

// Fills the hosts of the configured origins into a case text: {s} the service
// host, {a} the apex host, {S} the service host in upper case, {s%} with its
// first character percent-encoded, {s-wide} with its first letter full width.
std::string expand(std::string text) {
  const std::string service = host_of(config::service_origin);
  std::string upper = service;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char escape[4];
  std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(service[0]));
  std::string wide = service;
  if (std::islower(static_cast<unsigned char>(service[0]))) {
    // U+FF41 FULLWIDTH LATIN SMALL LETTER A and on, which IDNA maps to ASCII.
    const int code = 0xFF41 + (service[0] - 'a');
    const char utf8[] = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (code & 0x3F)), 0};
    wide = utf8 + service.substr(1);
  }
  replace_all(text, "{s-wide}", wide);
  replace_all(text, "{s%}", escape + service.substr(1));
  replace_all(text, "{S}", upper);
  replace_all(text, "{s}", service);
  replace_all(text, "{a}", host_of(config::apex_origin));
  replace_all(text, "{offline}", config::offline_page_url());
  return text;
}

struct GuardCase {
  std::string input;
  Verdict verdict;
  std::string browser_text = "";  // what the browser gets; empty: the input as written
};

// Every verdict is the one that a WHATWG parse of the same text leads to; the
// browser texts are that parse's serialization.
const std::vector<GuardCase> guard_cases = {
    // The service and apex origins over https.
    {"https://{s}/desktop", Verdict::Allow},
    {"https://{s}:8443/any/path?q=1#f", Verdict::Allow},
    {"https://{a}/", Verdict::Allow},
    {"https://{a}/pricing?x=1", Verdict::Allow},
    {"https://user:pw@{s}/desktop", Verdict::Allow},
    // The auth start: a hand-off on the service host, whatever its query.
    {"https://{s}/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/api/desktop/auth/start?state=abc&x#frag", Verdict::Handoff},
    {"https://{s}:443/api/desktop/auth/start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"https://{s}:8443/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/api/desktop/auth/./start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"https://{s}/api/desktop/auth/x/../start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"https://{a}/api/desktop/auth/start", Verdict::Allow},
    {"http://{s}/api/desktop/auth/start", Verdict::External},
    {"https://{s}/api/desktop/auth/start/", Verdict::Allow},
    {"https://{s}/API/desktop/auth/start", Verdict::Allow},
    {"https://{s}/api/desktop/auth/%73tart", Verdict::Allow},
    {"https://{s}/api%2Fdesktop%2Fauth%2Fstart", Verdict::Allow},
    // "/login?desktopWeb=1" and its near misses.
    {"https://{s}/login?desktopWeb=1", Verdict::Handoff},
    {"https://{s}/login?desktopWeb=1#after", Verdict::Handoff},
    {"https://user:pw@{s}:9/login?desktopWeb=1", Verdict::Handoff},
    {"https://{s}/login?desktopWeb=1&x=1", Verdict::Allow},
    {"https://{s}/login?x=1&desktopWeb=1", Verdict::Allow},
    {"https://{s}/login?desktopweb=1", Verdict::Allow},
    {"https://{s}/login?desktopWeb=%31", Verdict::Allow},
    {"https://{s}/login/?desktopWeb=1", Verdict::Allow},
    {"https://{s}/LOGIN?desktopWeb=1", Verdict::Allow},
    {"https://{s}/%6cogin?desktopWeb=1", Verdict::Allow},
    {"https://{s}/login", Verdict::Allow},
    {"https://{a}/login?desktopWeb=1", Verdict::Allow},
    {"http://{s}/login?desktopWeb=1", Verdict::External},
    // callbackUrl values that lead to the auth start.
    {"https://{s}/login?callbackUrl=%2Fapi%2Fdesktop%2Fauth%2Fstart", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=//{s}/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=https://{s}/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=https%3A%2F%2F{s}%2Fapi%2Fdesktop%2Fauth%2Fstart%3Fx%3D1", Verdict::Handoff},
    {"https://{s}/login?callback%55rl=/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?x=1&&callbackUrl=/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=+/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=/%5C{s}/api/desktop/auth/start", Verdict::Handoff},
    {"https://{s}/login?callbackUrl=/api/desktop/auth/start#frag", Verdict::Handoff},
    // callbackUrl values that do not, so the /login page loads.
    {"https://{s}/login?callbackUrl=https://{a}/api/desktop/auth/start", Verdict::Allow},
    {"https://{s}/login?callbackUrl=http://{s}/api/desktop/auth/start", Verdict::Allow},
    {"https://{s}/login?callbackUrl=/desktop", Verdict::Allow},
    {"https://{s}/login?callbackUrl=/desktop&callbackUrl=/api/desktop/auth/start", Verdict::Allow},
    {"https://{s}/login?callbackUrl=//evil.example/api/desktop/auth/start", Verdict::Allow},
    {"https://{s}/login?callbackUrl=%5C%5Cevil.example/api/desktop/auth/start", Verdict::Allow},
    {"https://{s}/login?callbackUrl=http%3A%2F%2F%5B", Verdict::Allow},
    {"https://{s}/login?callbackurl=/api/desktop/auth/start", Verdict::Allow},
    // A failed callback still lets the exact desktopWeb query decide; it is
    // not exact here, as the callback pair is part of the query.
    {"https://{s}/login?callbackUrl=/desktop&desktopWeb=1", Verdict::Allow},
    // The offline page, exactly.
    {"{offline}", Verdict::Allow},
    {"{offline}?x=1", Verdict::Cancel},
    {"{offline}#top", Verdict::Cancel},
    {"zun-local://localhost/other.html", Verdict::Cancel},
    {"zun-local://LOCALHOST/index.html", Verdict::Cancel},
    // Other web addresses open in the browser.
    {"https://evil.example/", Verdict::External},
    {"http://{s}/desktop", Verdict::External},
    {"http://{a}/", Verdict::External},
    {"https://{s}.evil.example/api/desktop/auth/start", Verdict::External},
    {"https://evil{s}/", Verdict::External},
    // Parser differentials: the host is the one a WHATWG parser finds.
    {"https://evil.example\\@{s}/", Verdict::External, "https://evil.example/@{s}/"},
    {"https://{s}\\.evil.example/", Verdict::Allow},
    {"https://{s}@evil.example/", Verdict::External},
    {"https://{s}:pw@evil.example/api/desktop/auth/start", Verdict::External},
    {"https://evil.example@{s}/api/desktop/auth/start", Verdict::Handoff},
    {"https:/\\{s}/api/desktop/auth/start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"https:{s}/api/desktop/auth/start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"https://{s}\t/api/desktop/\nauth/start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"https://{s-wide}/api/desktop/auth/start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"  https://{s}/login?desktopWeb=1 ", Verdict::Handoff, "https://{s}/login?desktopWeb=1"},
    {"https://{S}/api/desktop/auth/start", Verdict::Handoff, "https://{s}/api/desktop/auth/start"},
    {"HTTPS://{S}/desktop", Verdict::Allow},
    {"https://{s%}/login?desktopWeb=1", Verdict::Handoff, "https://{s}/login?desktopWeb=1"},
    {"https://{s}./api/desktop/auth/start", Verdict::External},
    {"https://{s}%2e/", Verdict::External, "https://{s}./"},
    {"https://0x7f.1/", Verdict::External, "https://127.0.0.1/"},
    {"https://2130706433/", Verdict::External, "https://127.0.0.1/"},
    {"http://0300.0250.0.1/", Verdict::External, "http://192.168.0.1/"},
    // Everything else is cancelled with no task and no record.
    {"mailto:someone@{s}", Verdict::Cancel},
    {"tel:+15551234567", Verdict::Cancel},
    {"javascript:alert(1)", Verdict::Cancel},
    {"data:text/html,<p>x</p>", Verdict::Cancel},
    {"blob:https://{s}/5e1f0c2a-1111-4222-8333-944445555666", Verdict::Cancel},
    {"file:///etc/passwd", Verdict::Cancel},
    {"about:blank", Verdict::Cancel},
    {"tnwzun://auth/callback?code=x", Verdict::Cancel},
    {"zun://activity?slug=a&scope=b&event=c", Verdict::Cancel},
    {"wss://{s}/socket", Verdict::Cancel},
    {"ftp://{s}/", Verdict::Cancel},
};

using NavigationGuardTest = test::GuardAppFixture;

TEST_F(NavigationGuardTest, DecidesEveryCaseAsTheParsedUrlDemands) {
  for (const GuardCase& item : guard_cases) {
    const std::string input = expand(item.input);
    SCOPED_TRACE(testing::PrintToString(input) + " expected " + name_of(item.verdict));
    std::optional<url::Url> parsed = url::parse(input);
    ASSERT_TRUE(parsed);
    backend_->clear_requests();

    // The side-effect-free check answers as the hook does, and starts nothing.
    EXPECT_EQ(guard_allows_in_window(*parsed), item.verdict == Verdict::Allow);
    app_->tasks().wait_idle();
    EXPECT_TRUE(backend_->requests().empty());
    EXPECT_EQ(backend_->drain(), 0u);

    const bool allowed = guard_navigation(main_window(), *parsed);
    EXPECT_EQ(allowed, item.verdict == Verdict::Allow);
    EXPECT_EQ(is_sign_in_handoff(*parsed), item.verdict == Verdict::Handoff);

    app_->tasks().wait_idle();
    const std::string expected = expand(item.browser_text.empty() ? item.input : item.browser_text);
    const bool browser = item.verdict == Verdict::Handoff || item.verdict == Verdict::External;
    EXPECT_EQ(browser_requests(), browser ? std::vector<std::string>{expected} : std::vector<std::string>{});
    // Only a hand-off puts up a panel, and only through the UI thread.
    EXPECT_TRUE(backend_->requests("evaluate_script").empty());
    EXPECT_EQ(backend_->drain(), item.verdict == Verdict::Handoff ? 1u : 0u);
  }
  // Per hand-off one queued record; nothing else was recorded.
  std::size_t handoffs = 0;
  for (const GuardCase& item : guard_cases) handoffs += item.verdict == Verdict::Handoff;
  EXPECT_EQ(records(), std::vector<std::string>(handoffs, "INFO event=browser_handoff_queued"));
}

TEST_F(NavigationGuardTest, HandoffGetsTheNavigationUrlNotTheResolvedCallback) {
  const std::string login = expand("https://{s}/login?callbackUrl=%2Fapi%2Fdesktop%2Fauth%2Fstart&x=%5C#frag");
  EXPECT_FALSE(guard_navigation(main_window(), *url::parse(login)));
  app_->tasks().wait_idle();
  EXPECT_EQ(browser_requests(), std::vector<std::string>{login});
  ASSERT_EQ(backend_->drain(), 1u);
  const auto scripts = backend_->requests("evaluate_script");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].target, "main");
  EXPECT_NE(scripts[0].detail.find("\"" + login + "\");"), std::string::npos);
}

TEST_F(NavigationGuardTest, FailedBrowserStartWritesExactlyOneErrorRecord) {
  backend_->fail("open_in_system_browser");
  EXPECT_FALSE(guard_navigation(main_window(), *url::parse("https://evil.example/page")));
  app_->tasks().wait_idle();
  EXPECT_EQ(browser_requests(), std::vector<std::string>{"https://evil.example/page"});
  EXPECT_EQ(records(), std::vector<std::string>{"ERROR event=external_browser_open_failed"});
}

// The program's own navigations (the offline switch, the retry, deep-link
// targets) are requests to the web view, which meet the hook like any other.
class GuardedWindowTest : public test::GuardAppFixture {
 protected:
  std::vector<host::Plugin> plugins() override { return {host::init_opener_plugin(), navigation_guard_plugin()}; }
};

TEST_F(GuardedWindowTest, NavigationsTheProgramAsksForPassTheSameHook) {
  const std::string start = config::start_page_url();
  ASSERT_TRUE(main_window().navigate(*url::parse(start)));
  EXPECT_EQ(backend_->current_url("main"), start);
  ASSERT_TRUE(main_window().navigate(*url::parse(config::offline_page_url())));
  EXPECT_EQ(backend_->current_url("main"), config::offline_page_url());
  ASSERT_TRUE(main_window().navigate(*url::parse("https://evil.example/")));
  EXPECT_EQ(backend_->current_url("main"), config::offline_page_url());
  app_->tasks().wait_idle();
  EXPECT_EQ(browser_requests(), std::vector<std::string>{"https://evil.example/"});
}

// Frames of a page: what loads by itself is what the window may show and the
// empty documents; nothing reaches the browser unless the user started it.
TEST_F(GuardedWindowTest, FramesNeverHandAnythingToTheBrowserByThemselves) {
  auto in_frame = [this](const std::string& url, bool user) {
    return backend_->report_navigation("main",
                                       host::NavigationRequest{expand(url), host::NavigationKind::SubFrame, user});
  };
  EXPECT_TRUE(in_frame("https://{a}/embed", false));
  EXPECT_TRUE(in_frame("https://{s}/widget", false));
  EXPECT_TRUE(in_frame("about:srcdoc", false));
  EXPECT_TRUE(in_frame("about:blank", false));
  EXPECT_FALSE(in_frame("https://evil.example/ad", false));
  EXPECT_FALSE(in_frame("https://{s}/api/desktop/auth/start", false));
  EXPECT_FALSE(in_frame("{offline}?x", false));
  app_->tasks().wait_idle();
  EXPECT_TRUE(browser_requests().empty());
  EXPECT_EQ(backend_->drain(), 0u);
  EXPECT_TRUE(records().empty());

  EXPECT_FALSE(in_frame("https://evil.example/clicked", true));
  app_->tasks().wait_idle();
  EXPECT_EQ(browser_requests(), std::vector<std::string>{"https://evil.example/clicked"});
}

TEST(NavigationGuardPlugin, IsTheNamedPluginWithOnlyTheNavigationHookAndItsCheck) {
  host::Plugin plugin = navigation_guard_plugin();
  EXPECT_EQ(plugin.name, "tnw-navigation-guard");
  EXPECT_EQ(plugin.on_navigation, &guard_navigation);
  EXPECT_EQ(plugin.allows_in_window, &guard_allows_in_window);
  EXPECT_FALSE(plugin.setup);
  EXPECT_FALSE(plugin.on_command);
  EXPECT_TRUE(plugin.page_scripts.empty());
  EXPECT_TRUE(host::build_plugin(std::move(plugin)).ok());
}

TEST(FindCallbackUrl, TakesTheFirstDecodedPairOnly) {
  EXPECT_EQ(find_callback_url(""), std::nullopt);
  EXPECT_EQ(find_callback_url("callbackUrl"), (std::pair<std::string, std::string>{"callbackUrl", ""}));
  EXPECT_EQ(find_callback_url("a=1&callbackUrl=%2Fx+y&callbackUrl=/z"),
            (std::pair<std::string, std::string>{"callbackUrl", "/x y"}));
  EXPECT_EQ(find_callback_url("callback+Url=/x&callbackURL=/y"), std::nullopt);
}

TEST(ResolveServiceUrl, KeepsOnlyHttpsOnTheServiceHost) {
  const std::string service = host_of(config::service_origin);
  EXPECT_EQ(resolve_service_url("/a?b")->href(), "https://" + service + "/a?b");
  EXPECT_EQ(resolve_service_url("https://" + service + ":444/a")->href(), "https://" + service + ":444/a");
  EXPECT_EQ(resolve_service_url("https://evil.example/a"), std::nullopt);
  EXPECT_EQ(resolve_service_url("http://" + service + "/a"), std::nullopt);
  EXPECT_EQ(resolve_service_url("https://[::1/"), std::nullopt);
  // An absolute URL of another scheme is not read relative to the service.
  EXPECT_EQ(resolve_service_url("javascript:/api/desktop/auth/start"), std::nullopt);
}

}  // namespace
}  // namespace zun::shell
