/*
 * Tests the opener facility. The plugin stores a SystemBrowserOpener in the app state,
 * open_in_system_browser hands text to the backend's system handler, and the bridge refuses the
 * plugin's open command. build_app builds an app on the test backend with or without the plugin
 * and clears the backend's recorded requests, so each test sees only its own. The last test puts
 * the plugin's page script into a page, runs it in headless Chromium, and compares which link
 * clicks it cancelled with the URLs it passed to invoke.
 */
#include "host/facilities/opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/backends/testing/test_backend.h"

namespace zun::host {
namespace {

struct BuiltApp {
  AppHandle app;
  testing::TestBackend* backend = nullptr;
};

BuiltApp build_app(bool with_opener) {
  // The raw pointer is taken before the unique_ptr is moved into build, since the moved-from
  // unique_ptr is empty afterwards.
  auto backend = std::make_unique<testing::TestBackend>();
  BuiltApp built{nullptr, backend.get()};
  AppBuilder builder;
  if (with_opener) builder.add_plugin(init_opener_plugin());
  auto app = builder.build(std::move(backend), AppContext{}, {});
  if (app) built.app = std::move(app).value();
  // Drops whatever the backend recorded while the app was built, so requests() holds only the
  // calls a test makes.
  built.backend->clear_requests();
  return built;
}

TEST(Opener, StoresAnOpenerThatHandsTheTextToTheSystemHandler) {
  BuiltApp built = build_app(true);
  ASSERT_TRUE(built.app);
  ASSERT_TRUE(built.app->state().lookup<SystemBrowserOpener>());
  // Both calls are recorded, even the one the backend was told to fail, each with an empty second
  // field and the text unchanged, spaces included.
  EXPECT_TRUE(open_in_system_browser(*built.app, "mailto:someone@example.test?subject=a b").ok());
  built.backend->fail("open_in_system_browser");
  EXPECT_FALSE(open_in_system_browser(*built.app, "https://example.test/").ok());
  EXPECT_EQ(built.backend->requests(),
            (std::vector<testing::Request>{{"open_in_system_browser", "", "mailto:someone@example.test?subject=a b"},
                                           {"open_in_system_browser", "", "https://example.test/"}}));
}

TEST(Opener, WithoutThePluginNothingIsOpened) {
  BuiltApp built = build_app(false);
  ASSERT_TRUE(built.app);
  // With no plugin, no opener is stored, so the call fails before reaching the backend and nothing
  // is recorded.
  EXPECT_FALSE(open_in_system_browser(*built.app, "https://example.test/").ok());
  EXPECT_TRUE(built.backend->requests().empty());
}

TEST(Opener, IsThePluginNamedOpenerWithOneScriptAndNoCommands) {
  Plugin plugin = init_opener_plugin();
  EXPECT_EQ(plugin.name, "opener");
  EXPECT_TRUE(plugin.setup);
  EXPECT_FALSE(plugin.on_navigation);
  // No grant admits the open command, and the facility answers none itself.
  EXPECT_FALSE(plugin.on_command);
  ASSERT_EQ(plugin.page_scripts.size(), 1u);
  EXPECT_NE(plugin.page_scripts[0].find(opener_open_command), std::string::npos);
}

TEST(Opener, TheBridgeRefusesTheOpenCommandAndNothingOpens) {
  BuiltApp built = build_app(true);
  ASSERT_TRUE(built.app);
  std::optional<std::pair<bool, std::string>> answer;
  // ASSERT_TRUE(answer) right after on_command requires the refusal to be answered within the call
  // itself, without draining the backend.
  built.backend->events().on_command(IncomingCall{"main", std::string(opener_open_command),
                                                  R"({"url":"https://example.test/"})", "https://example.test",
                                                  [&answer](bool ok, std::string json) { answer.emplace(ok, json); }});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->first);
  EXPECT_NE(answer->second.find("not allowed"), std::string::npos);
  // No open request was recorded, so the refusal comes before any system handler is asked.
  EXPECT_TRUE(built.backend->requests("open_in_system_browser").empty());
}

// --- the page script, run in a real browser engine ---

// Each link is clicked with the given button and keys. A recorder on the window
// (after the script's listener) notes whether the click was cancelled and then
// cancels it itself, so that the page stays; invoke calls are noted as well.
constexpr std::string_view click_page = R"html(<!doctype html>
<html><head><meta charset="utf-8"><script>
window.__ZUN__ = { invoke: function (name, args) {
  window.invoked.push(name + ' ' + args.url);
  return Promise.reject('command not allowed');
} };
window.invoked = [];
</script><script>@OPENER@</script></head><body>
<a id="blank" href="https://example.test/a" target="_blank">a</a>
<a id="blank-upper" href="http://example.test/b" target="_BLANK">b</a>
<a id="mail" href="mailto:someone@example.test" target="_blank">c</a>
<a id="tel" href="tel:+15550100">d</a>
<a id="plain" href="https://example.test/e">e</a>
<a id="relative" href="/f" target="_blank">f</a>
<a id="script" href="javascript:void(0)" target="_blank">g</a>
<a id="ftp" href="ftp://example.test/h" target="_blank">h</a>
<a id="nohref" target="_blank">i</a>
<a id="nested" href="HTTPS://Example.test/j" target="_blank"><span id="inner">j</span></a>
<a id="stopped" href="https://example.test/k" target="_blank">k</a>
<pre id="out"></pre>
<script>
var results = [];
// A page handler that stops the click on its way: the script, on the window's
// capture phase, has already seen it.
var stopped = document.getElementById('stopped');
stopped.addEventListener('click', function (e) { e.stopPropagation(); }, true);
stopped.addEventListener('click', function (e) {
  results.push('stopped ' + (e.defaultPrevented ? 'cancelled' : 'passed'));
  e.preventDefault();
}, true);
window.addEventListener('click', function (e) {
  results.push(e.target.id + ' ' + (e.defaultPrevented ? 'cancelled' : 'passed'));
  e.preventDefault();
});
function click(id, init) {
  init = Object.assign({ bubbles: true, cancelable: true, button: 0 }, init || {});
  document.getElementById(id).dispatchEvent(new MouseEvent('click', init));
}
click('blank'); click('blank-upper'); click('mail');
click('tel', { ctrlKey: true }); click('plain', { shiftKey: true }); click('relative');
click('plain'); click('tel');
click('blank', { metaKey: true }); click('blank', { altKey: true }); click('blank', { button: 1 });
click('script'); click('ftp'); click('nohref'); click('inner'); click('stopped');
Promise.resolve().then(function () {}).then(function () {
  document.getElementById('out').textContent = results.concat(['--'], window.invoked).join('\n');
});
</script></body></html>
)html";

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OpenerScript, CancelsNewWindowLinkClicksAndSendsThemToTheOpenCommand) {
  // Skips rather than fails where chromium is not on the PATH.
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
  // Naming the folder after the process id keeps test processes running side by side from sharing
  // a page or a profile.
  const auto folder = std::filesystem::temp_directory_path() / ("zun-opener-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string page(click_page);
  // 8 is the length of the @OPENER@ marker. It is replaced by the plugin's single page script, so
  // the script runs before the page's clicks.
  page.replace(page.find("@OPENER@"), 8, init_opener_plugin().page_scripts.at(0));
  std::ofstream(folder / "page.html") << page;
  // A separate user-data-dir keeps the run off any existing profile. --dump-dom prints the page's
  // DOM, which the test then reads from dom.html.
  const std::string command = "chromium --headless --no-sandbox --disable-gpu --user-data-dir=" +
                              (folder / "profile").string() + " --dump-dom file://" + (folder / "page.html").string() +
                              " >" + (folder / "dom.html").string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string dom = read_all(folder / "dom.html");
  // The folder is removed before the output checks, so a failing check below leaves no files
  // behind.
  std::filesystem::remove_all(folder);

  const auto start = dom.find("<pre id=\"out\">");
  ASSERT_NE(start, std::string::npos) << dom;
  const auto end = dom.find("</pre>", start);
  // 14 is the length of the opening pre tag. Left clicks on http, https, mailto or tel links that
  // open a new window, either by target _blank in any case or by ctrl or shift, are cancelled and
  // sent. Meta, alt, middle button, other schemes, a missing href and a relative href resolving to
  // file: pass. URLs are sent normalized, and stopped is caught on the window's capture phase.
  EXPECT_EQ(dom.substr(start + 14, end - start - 14),
            "blank cancelled\n"
            "blank-upper cancelled\n"
            "mail cancelled\n"
            "tel cancelled\n"
            "plain cancelled\n"
            "relative passed\n"  // a file: address once resolved against this page
            "plain passed\n"
            "tel passed\n"
            "blank passed\n"
            "blank passed\n"
            "blank passed\n"
            "script passed\n"
            "ftp passed\n"
            "nohref passed\n"
            "inner cancelled\n"
            "stopped cancelled\n"
            "--\n"
            "plugin:opener|open_url https://example.test/a\n"
            "plugin:opener|open_url http://example.test/b\n"
            "plugin:opener|open_url mailto:someone@example.test\n"
            "plugin:opener|open_url tel:+15550100\n"
            "plugin:opener|open_url https://example.test/e\n"
            "plugin:opener|open_url https://example.test/j\n"
            "plugin:opener|open_url https://example.test/k");
}

}  // namespace
}  // namespace zun::host
