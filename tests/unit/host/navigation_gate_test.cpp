// The host's navigation gate: what a web view reports about a navigation
// (where it happens, whether the user started it) against the plugins'
// navigation hooks and their side-effect-free checks.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/test_app.h"

namespace zun {
namespace {

using host::NavigationKind;
using host::NavigationRequest;

// A plugin whose hook and check count their calls and allow one site.
std::atomic<int> hook_calls{0};
std::atomic<int> check_calls{0};

bool on_allowed_site(const url::Url& url) { return url.scheme() == "https" && url.host() == "allowed.example"; }
bool counting_hook(const host::Window&, const url::Url& url) {
  ++hook_calls;
  return on_allowed_site(url);
}
bool counting_check(const url::Url& url) {
  ++check_calls;
  return on_allowed_site(url);
}

host::Plugin counting_plugin(bool with_check = true) {
  host::Plugin plugin;
  plugin.name = "test-navigation";
  plugin.on_navigation = &counting_hook;
  if (with_check) plugin.allows_in_window = &counting_check;
  return plugin;
}

class NavigationGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_calls = 0;
    check_calls = 0;
  }
  bool report(const test::TestApp& app, const std::string& url, NavigationKind kind, bool user) {
    return app.backend().report_navigation("main", NavigationRequest{url, kind, user});
  }
};

TEST_F(NavigationGateTest, FramesLoadByThemselvesOnlyWhatTheWindowMayShowAndEmptyDocuments) {
  test::TestApp app(test::AppOptions{.plugins = {counting_plugin()}});
  struct Case {
    std::string url;
    NavigationKind kind;
    bool user;
    bool allowed;
    bool hook;  // the hook (with its side effects) was asked
  };
  const std::vector<Case> cases = {
      // The page itself and new windows always meet the hook.
      {"https://allowed.example/", NavigationKind::TopLevel, false, true, true},
      {"https://other.example/", NavigationKind::TopLevel, false, false, true},
      {"about:blank", NavigationKind::TopLevel, false, false, true},
      {"https://other.example/", NavigationKind::NewWindow, true, false, true},
      {"https://other.example/", NavigationKind::NewWindow, false, false, true},
      // What the user starts in a frame meets it too.
      {"https://other.example/", NavigationKind::SubFrame, true, false, true},
      {"https://allowed.example/", NavigationKind::SubFrame, true, true, true},
      // Anything else in a frame is decided by the check alone.
      {"https://allowed.example/embed", NavigationKind::SubFrame, false, true, false},
      {"https://other.example/ad", NavigationKind::SubFrame, false, false, false},
      {"http://allowed.example/", NavigationKind::SubFrame, false, false, false},
      {"data:text/html,<p>x</p>", NavigationKind::SubFrame, false, false, false},
      {"javascript:alert(1)", NavigationKind::SubFrame, false, false, false},
      {"about:blank", NavigationKind::SubFrame, false, true, false},
      {"about:blank?x#y", NavigationKind::SubFrame, false, true, false},
      {"about:srcdoc", NavigationKind::SubFrame, false, true, false},
      {"ABOUT:srcdoc", NavigationKind::SubFrame, false, true, false},
      {"about:blank/x", NavigationKind::SubFrame, false, false, false},
      {"about:Blank", NavigationKind::SubFrame, false, false, false},
      {"about:config", NavigationKind::SubFrame, false, false, false},
      // The empty documents are of the about: scheme alone.
      {"mailto:blank", NavigationKind::SubFrame, false, false, false},
      {"x:srcdoc", NavigationKind::SubFrame, false, false, false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.url + " kind " + std::to_string(static_cast<int>(item.kind)) + (item.user ? " user" : ""));
    hook_calls = 0;
    EXPECT_EQ(report(app, item.url, item.kind, item.user), item.allowed);
    EXPECT_EQ(hook_calls.load(), item.hook ? 1 : 0);
  }
}

TEST_F(NavigationGateTest, AFrameIsRefusedWhenAHookHasNoCheckToAsk) {
  test::TestApp app(test::AppOptions{.plugins = {counting_plugin(/*with_check=*/false)}});
  EXPECT_FALSE(report(app, "https://allowed.example/", NavigationKind::SubFrame, false));
  EXPECT_TRUE(report(app, "about:srcdoc", NavigationKind::SubFrame, false));
  EXPECT_EQ(hook_calls.load(), 0);
}

// A URL that does not parse is refused before any plugin sees it, wherever
// the navigation happens.
TEST_F(NavigationGateTest, RefusesUrlsThatDoNotParseBeforeAnyHook) {
  test::TestApp app(test::AppOptions{.plugins = {counting_plugin()}});
  const std::vector<std::string> unparsable = {
      "https://allowed.example:65536/",  // a bad port
      "https://allowed.example:8o/",
      "https://[::1/",                    // a broken IPv6 literal
      "https://[1:2:3:4:5:6:7:8:9]/",
      "https://allowed.ex ample/",        // forbidden host code points
      "https://allowed<example/",
      "https://allowed.example%00/",
  };
  for (const std::string& url : unparsable) {
    for (NavigationKind kind : {NavigationKind::TopLevel, NavigationKind::SubFrame, NavigationKind::NewWindow}) {
      for (bool user : {false, true}) {
        SCOPED_TRACE(url + " kind " + std::to_string(static_cast<int>(kind)) + (user ? " user" : ""));
        ASSERT_FALSE(url::parse(url));
        EXPECT_FALSE(report(app, url, kind, user));
      }
    }
  }
  EXPECT_EQ(hook_calls.load(), 0);
  EXPECT_EQ(check_calls.load(), 0);
}

}  // namespace
}  // namespace zun
