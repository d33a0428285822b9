/*
 * Tests run_browser_handoff on GuardAppFixture with the opener plugin replaced. A hand-off writes
 * a queued record, then posts a job that evaluates the panel call in "main", then opens the URL in
 * the system browser. A failure in either step is recorded, and the other step still happens. The
 * replacement opener counts the posted jobs it runs before calling the backend, so a test can
 * check that the panel job was already queued when the browser opened.
 */
#include "shell/handoff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/build_settings.h"
#include "guard_fixture.h"
#include "host/facilities/opener.h"
#include "shell/handoff_panel.h"
#include "shell/navigation_guard.h"
#include "url/url.h"

namespace zun::shell {
namespace {

// The application's opener is replaced by one that, when called on the test's
// own thread (the UI thread), first runs whatever that thread has queued, so a
// test sees what was posted before the browser was asked.
class HandoffTest : public test::GuardAppFixture {
 protected:
  // The replacement plugin's setup stores its own SystemBrowserOpener in app state, in place of
  // the one init_opener_plugin would store. The lambda captures this so it can read test_thread_
  // and add to panel_jobs_before_browser_.
  std::vector<host::Plugin> plugins() override {
    host::Plugin plugin;
    plugin.name = "opener";
    plugin.setup = [this](host::App& app) {
      app.state().store(std::make_shared<host::SystemBrowserOpener>([this](const std::string& url_text) {
        // On any other thread the queue is left untouched. RunsAsADetachedTaskFromTheGuard relies
        // on this: its panel job is still pending after wait_idle.
        if (std::this_thread::get_id() == test_thread_) panel_jobs_before_browser_ += backend_->drain();
        return backend_->open_in_system_browser(url_text);
      }));
      return host::success();
    };
    return {plugin};
  }

  // The text must parse, since the result is dereferenced.
  HandoffRequest request(std::string_view text) { return HandoffRequest{main_window(), *url::parse(text)}; }

  // Each evaluate_script request's detail is the full script text that was sent.
  [[nodiscard]] std::vector<std::string> scripts() const {
    std::vector<std::string> found;
    for (const auto& request : backend_->requests("evaluate_script")) found.push_back(request.detail);
    return found;
  }

  std::size_t panel_jobs_before_browser_ = 0;
  // Set when the fixture is constructed, which happens on the thread that runs the test.
  std::thread::id test_thread_ = std::this_thread::get_id();
};

// The hand-off URL that NavigationGuardTest also lists as a hand-off.
const std::string sign_in = std::string(config::service_origin) + "/login?desktopWeb=1";

// Exactly one job ran before the browser was asked. The backend then saw two requests in order:
// the script for "main", then the browser open, whose target is empty and whose detail is the URL.
TEST_F(HandoffTest, PostsThePanelAndThenOpensTheBrowser) {
  run_browser_handoff(request(sign_in));
  EXPECT_EQ(panel_jobs_before_browser_, 1u);
  EXPECT_EQ(scripts(), std::vector<std::string>{*handoff_panel_call(config::service_origin, sign_in)});
  const auto requests = backend_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, "evaluate_script");
  EXPECT_EQ(requests[0].target, "main");
  EXPECT_EQ(requests[1], (host::testing::Request{"open_in_system_browser", "", sign_in}));
  EXPECT_EQ(records(), std::vector<std::string>{"INFO event=browser_handoff_queued"});
}

// The parser re-encodes the URL, so the expected value is built from its href rather than from the
// text. The script's tail must be that href as JSON followed by ");", so the kept backslash
// appears doubled.
TEST_F(HandoffTest, ScriptCarriesTheUrlAsAJsonStringWithBackslashesDoubled) {
  const std::string text = std::string(config::service_origin) + "/api/desktop/auth/start?next=a\\b\"c";
  const std::string href(url::parse(text)->href());  // the parser percent-encodes the quote, keeps the backslash
  ASSERT_NE(href.find('\\'), std::string::npos);
  run_browser_handoff(request(text));
  ASSERT_EQ(scripts().size(), 1u);
  const std::string script = scripts()[0];
  const std::string fixed = handoff_panel_script(config::service_origin);
  ASSERT_TRUE(script.starts_with(fixed));
  EXPECT_EQ(script.substr(fixed.size()), *write_json_string(href) + ");");
  EXPECT_NE(script.find("a\\\\b"), std::string::npos);
  EXPECT_EQ(browser_requests(), std::vector<std::string>{href});
}

// With the loop unreachable, the panel job is never posted, and dispatch_failed is recorded right
// after queued. The browser is still asked, and its failure is recorded last.
TEST_F(HandoffTest, UnreachableUiThreadIsRecordedFirstAndTheBrowserStillOpens) {
  backend_->make_loop_unreachable();
  backend_->fail("open_in_system_browser");
  run_browser_handoff(request(sign_in));
  EXPECT_EQ(browser_requests(), std::vector<std::string>{sign_in});
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(records(), (std::vector<std::string>{"INFO event=browser_handoff_queued",
                                                 "ERROR event=browser_handoff_dispatch_failed",
                                                 "ERROR event=browser_open_failed"}));
}

// The panel job runs during the opener's drain and its evaluate_script fails;
// browser_handoff_ui_failed is recorded and the browser still opens.
TEST_F(HandoffTest, PanelThatCannotReachTheWebViewIsRecordedAndTheBrowserStillOpens) {
  backend_->fail("evaluate_script");
  run_browser_handoff(request(sign_in));
  EXPECT_EQ(panel_jobs_before_browser_, 1u);
  EXPECT_EQ(browser_requests(), std::vector<std::string>{sign_in});
  EXPECT_EQ(records(),
            (std::vector<std::string>{"INFO event=browser_handoff_queued", "ERROR event=browser_handoff_ui_failed"}));
}

// The panel script was already sent before the browser failed, and nothing takes it back.
TEST_F(HandoffTest, FailedBrowserStartKeepsThePanel) {
  backend_->fail("open_in_system_browser");
  run_browser_handoff(request(sign_in));
  EXPECT_EQ(scripts().size(), 1u);
  EXPECT_EQ(records(),
            (std::vector<std::string>{"INFO event=browser_handoff_queued", "ERROR event=browser_open_failed"}));
}

// guard_navigation cancels the navigation and starts the hand-off as a task. Once wait_idle
// returns, the browser has been opened from a worker thread, where the opener does not drain. The
// panel job stays queued until drain runs exactly that one job.
TEST_F(HandoffTest, RunsAsADetachedTaskFromTheGuard) {
  // From a worker thread the panel job waits for the UI thread.
  EXPECT_FALSE(guard_navigation(main_window(), *url::parse(sign_in)));
  app_->tasks().wait_idle();
  EXPECT_EQ(browser_requests(), std::vector<std::string>{sign_in});
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(backend_->drain(), 1u);
  EXPECT_EQ(scripts().size(), 1u);
}

}  // namespace
}  // namespace zun::shell
