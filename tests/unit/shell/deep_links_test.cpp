/*
 * Tests the deep-link module along three paths. received_link_target maps a parsed link to a
 * service page or to nothing. parse_json_url_list decodes the new-link event's payload into
 * absolute URLs or rejects it whole. handle_deep_links, dispatch_deep_link and
 * navigate_main_window post a job that navigates the main window, then shows, unminimizes and
 * focuses it. The dispatch tests run on a TestApp whose backend records each request by kind and
 * can fail a chosen kind or make its loop unreachable. A LogCapture reads the program's log file
 * back as "LEVEL message" records to check their order and content.
 */
#include "shell/deep_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>

#include "config/settings.h"
#include "shell/log_event.h"
#include "../../support/temp_folder.h"
#include "../../support/test_app.h"

namespace zun::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Held as std::string so that expected hrefs can be built with operator+.
const std::string origin(config::service_origin);
// The ActivityLink case expects this 64-character value to reach the activate URL unchanged.
const std::string scope(64, 'f');

// ---- sign-in callbacks and the targets of received links ----

struct LinkCase {
  std::string name;
  std::string link;
  std::string expected;  // href of the target, "" for none
};
// Prints at most 120 characters of the link, so the 4096-character token cases do not flood a
// failure message.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.link.substr(0, 120); }

class ReceivedLinkTest : public ::testing::TestWithParam<LinkCase> {};

// A link that fails to parse stops the case before any target is asked for. A missing target
// prints as "", which is how the expected column writes "no target".
TEST_P(ReceivedLinkTest, LeadsToTheServicePageOrNowhere) {
  auto link = url::parse(GetParam().link);
  ASSERT_TRUE(link) << GetParam().link;
  auto target = received_link_target(*link);
  EXPECT_EQ(target ? std::string(target->href()) : "", GetParam().expected);
}

// Every sign-in target starts with this prefix, followed by the token and then returnTo, which is
// always present.
const std::string sso = origin + "/desktop/sso?token=";
// Token4096 is accepted and Token4097 gives no target, which pins the token's upper length at 4096
// characters.
const std::string token_4096(4096, 't');

// Rules these cases pin down. Among repeated tokens, the last valid one is used and invalid ones
// are skipped. Among repeated returnTo values, the last one decides; if it is invalid, returnTo
// falls back to "/". returnTo must start with a single "/". It must have no backslash, whether raw
// or escaped as %5C/%5c after decoding, no control or delete character, and at most 2048
// characters ("/" plus 2047 passes, "/" plus 2048 fails). The scheme may be capitalised, but the
// host must be "auth" and the path exactly "/sso". User info, port and fragment are ignored.
INSTANTIATE_TEST_SUITE_P(
    SignIn, ReceivedLinkTest,
    ::testing::Values(
        LinkCase{"TokenAndReturnTo", "tnwzun://auth/sso?token=ab.C-9_&returnTo=/acme/chat?x=1",
                 sso + "ab.C-9_&returnTo=%2Facme%2Fchat%3Fx%3D1"},
        LinkCase{"ReturnToBeforeToken", "tnwzun://auth/sso?returnTo=%2Fa&token=t1", sso + "t1&returnTo=%2Fa"},
        LinkCase{"NoReturnTo", "tnwzun://auth/sso?token=t1", sso + "t1&returnTo=%2F"},
        LinkCase{"SecondValidTokenWins", "tnwzun://auth/sso?token=t1&token=t2", sso + "t2&returnTo=%2F"},
        LinkCase{"InvalidTokenAfterValidIgnored", "tnwzun://auth/sso?token=t1&token=bad%20one", sso + "t1&returnTo=%2F"},
        LinkCase{"InvalidReturnToResets", "tnwzun://auth/sso?token=t1&returnTo=/a&returnTo=//evil",
                 sso + "t1&returnTo=%2F"},
        LinkCase{"ValidReturnToAfterInvalid", "tnwzun://auth/sso?token=t1&returnTo=//evil&returnTo=/b",
                 sso + "t1&returnTo=%2Fb"},
        LinkCase{"ReturnToBackslash", "tnwzun://auth/sso?token=t1&returnTo=/a%5Cb", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnToEncodedBackslashUpper", "tnwzun://auth/sso?token=t1&returnTo=/a%255Cb", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnToEncodedBackslashLower", "tnwzun://auth/sso?token=t1&returnTo=/a%255cb", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnToOtherEscapeKept", "tnwzun://auth/sso?token=t1&returnTo=/a%2541", sso + "t1&returnTo=%2Fa%2541"},
        LinkCase{"ReturnToRelative", "tnwzun://auth/sso?token=t1&returnTo=acme", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnToEmpty", "tnwzun://auth/sso?token=t1&returnTo=", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnToControl", "tnwzun://auth/sso?token=t1&returnTo=/a%0Ab", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnToDelete", "tnwzun://auth/sso?token=t1&returnTo=/a%7Fb", sso + "t1&returnTo=%2F"},
        LinkCase{"ReturnTo2048", "tnwzun://auth/sso?token=t1&returnTo=/" + std::string(2047, 'r'),
                 sso + "t1&returnTo=%2F" + std::string(2047, 'r')},
        LinkCase{"ReturnTo2049", "tnwzun://auth/sso?token=t1&returnTo=/" + std::string(2048, 'r'),
                 sso + "t1&returnTo=%2F"},
        LinkCase{"Token4096", "tnwzun://auth/sso?token=" + token_4096, sso + token_4096 + "&returnTo=%2F"},
        LinkCase{"Token4097", "tnwzun://auth/sso?token=" + token_4096 + "t", ""},
        LinkCase{"TokenOutsideClass", "tnwzun://auth/sso?token=a%2Bb", ""},
        LinkCase{"TokenEmpty", "tnwzun://auth/sso?token=", ""},
        LinkCase{"NoToken", "tnwzun://auth/sso?returnTo=/a", ""},
        LinkCase{"UserPortFragmentStillCallback", "tnwzun://u:p@auth:9/sso?token=t1#f", sso + "t1&returnTo=%2F"},
        LinkCase{"SchemeInCapitals", "TNWZUN://auth/sso?token=t1", sso + "t1&returnTo=%2F"},
        LinkCase{"HostInCapitals", "tnwzun://AUTH/sso?token=t1", ""},
        LinkCase{"SlashAfterSso", "tnwzun://auth/sso/?token=t1", ""},
        LinkCase{"OtherPath", "tnwzun://auth/ssox?token=t1", ""},
        LinkCase{"ZunScheme", "zun://auth/sso?token=t1", ""}),
    [](const auto& info) { return info.param.name; });

// An open link maps its path onto the service origin. An activity link maps to /desktop/activate
// with slug, scope and event, and the event's colon comes out as %3A. Any other zun host, and any
// web link, gives no target.
INSTANTIATE_TEST_SUITE_P(
    Zun, ReceivedLinkTest,
    ::testing::Values(LinkCase{"OpenLink", "zun://open?path=/acme/chat", origin + "/acme/chat"},
                      LinkCase{"ActivityLink", "zun://activity?slug=a&scope=" + scope + "&event=chat:c",
                               origin + "/desktop/activate?slug=a&scope=" + scope + "&event=chat%3Ac"},
                      LinkCase{"UnknownZunLink", "zun://other?path=/acme/chat", ""},
                      LinkCase{"WebLink", "https://app.lumeno.example/acme/chat", ""}),
    [](const auto& info) { return info.param.name; });

// ---- the payload of the new-link event ----

struct PayloadCase {
  std::string payload;
  std::optional<std::vector<std::string>> links;  // hrefs; nullopt: dropped whole
};
// Quotes the payload so that the empty and whitespace-only payloads are visible in a failure.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << '\'' << c.payload << '\''; }

class PayloadTest : public ::testing::TestWithParam<PayloadCase> {};

// hrefs stays nullopt when the parse fails, but becomes an empty vector for "[]", so "rejected"
// and "empty list" compare differently.
TEST_P(PayloadTest, DecodesAnArrayOfAbsoluteUrlsOrNothing) {
  auto links = parse_json_url_list(GetParam().payload);
  std::optional<std::vector<std::string>> hrefs;
  if (links) {
    hrefs.emplace();
    for (const auto& link : *links) hrefs->emplace_back(link.href());
  }
  EXPECT_EQ(hrefs, GetParam().links);
}

using Hrefs = std::vector<std::string>;
// Only space, tab, CR and LF may follow the array; a form feed, trailing text, a comma or a second
// array rejects the payload. The top level must be an array whose every element is a string
// holding an absolute URL. A single bad element drops the whole list.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PayloadTest,
    ::testing::Values(PayloadCase{R"(["zun://open?path=/a/chat"])", Hrefs{"zun://open?path=/a/chat"}},
                      PayloadCase{R"(["zun://a","tnwzun://b"])", Hrefs{"zun://a", "tnwzun://b"}},
                      PayloadCase{"[\"zun://a\"] \t\r\n", Hrefs{"zun://a"}}, PayloadCase{"[]", Hrefs{}},
                      PayloadCase{R"(["zun://a"] x)", std::nullopt}, PayloadCase{R"(["zun://a"],)", std::nullopt},
                      PayloadCase{R"(["zun://a"]["zun://b"])", std::nullopt},
                      PayloadCase{"[\"zun://a\"]\f", std::nullopt}, PayloadCase{R"("zun://a")", std::nullopt},
                      PayloadCase{R"({"url":"zun://a"})", std::nullopt}, PayloadCase{"null", std::nullopt},
                      PayloadCase{R"(["zun://a",1])", std::nullopt}, PayloadCase{R"([["zun://a"]])", std::nullopt},
                      PayloadCase{R"(["zun://a","/relative"])", std::nullopt},
                      PayloadCase{R"(["zun://a","no url"])", std::nullopt}, PayloadCase{R"(["zun://a")", std::nullopt},
                      PayloadCase{"not json", std::nullopt}, PayloadCase{"", std::nullopt}));

// ---- dispatch to the main window ----

// The records of the test's log file as "LEVEL message".
class LogCapture {
 public:
  // Installs a file logger for the "desktop" target in the capture's own temp folder, at Info
  // level, with records passed through keep_own_log_records. Success is stored rather than
  // asserted, so DispatchTest::SetUp can fail the test cleanly.
  LogCapture() {
    host::LogSettings settings;
    settings.targets = {host::LogFileTarget{"desktop"}};
    settings.level = host::LogLevel::Info;
    settings.filter = keep_own_log_records;
    installed_ = static_cast<bool>(host::install_file_logger(settings, folder_.path()));
  }
  // The destructor body runs before folder_ is destroyed, so the logger is removed before its
  // folder is deleted. The next test can then install its own logger.
  ~LogCapture() { host::uninstall_logger(); }
  // Copies would each uninstall the one installed logger.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] bool installed() const { return installed_; }
  // Keeps each line that contains "[<log_target>][", takes the text after that marker, and joins
  // the level with the message at the first "] ". For example, "...[<log_target>][INFO]
  // event=deep_link_queued" becomes "INFO event=deep_link_queued".
  [[nodiscard]] std::vector<std::string> records() const {
    std::vector<std::string> records;
    std::istringstream lines(test::read_file(folder_.path() / "desktop.log"));
    const std::string target = "[" + std::string(log_target) + "][";
    for (std::string line; std::getline(lines, line);) {
      std::size_t at = line.find(target);
      if (at == std::string::npos) continue;
      std::string rest = line.substr(at + target.size());  // "LEVEL] message"
      std::size_t close = rest.find("] ");
      records.push_back(rest.substr(0, close) + " " + rest.substr(close + 2));
    }
    return records;
  }
  // Counts exact matches. wait_until polls this until the expected number of records has been
  // written.
  [[nodiscard]] std::size_t count(const std::string& record) const {
    auto all = records();
    return static_cast<std::size_t>(std::ranges::count(all, record));
  }

 private:
  test::TempFolder folder_;
  bool installed_ = false;
};

// Members are built in declaration order, so log_ is installed before test_app_ exists and is torn
// down only after the app is gone.
class DispatchTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, so no test runs without a working log capture.
  void SetUp() override {
    ASSERT_TRUE(log_.installed());
    test_app_.start();
  }
  const host::AppHandle& app() { return test_app_.app(); }
  host::testing::TestBackend& backend() { return test_app_.backend(); }
  // Gives each navigate request's detail, which is the URL the window was sent to, in request
  // order.
  std::vector<std::string> navigations() {
    std::vector<std::string> urls;
    for (const auto& request : backend().requests("navigate")) urls.push_back(request.detail);
    return urls;
  }
  // Dereferences the parse result, so every caller must pass text that parses.
  static url::Url parse(const std::string& text) { return *url::parse(text); }
  // Runs the job that dispatch_deep_link posts, as the loop would.
  void navigate_now(const std::string& target) { navigate_main_window(app(), parse(target)); }

  LogCapture log_;
  test::TestApp test_app_{std::vector<host::Plugin>{}};
};

TEST_F(DispatchTest, EachLinkWithATargetGetsItsOwnTaskAndNavigation) {
  handle_deep_links(app(), {parse("zun://open?path=/acme/chat"), parse("zun://nowhere"),
                            parse("tnwzun://auth/sso?token=secret-token&returnTo=/acme"),
                            parse("tnwzun://auth/sso?returnTo=/acme")});
  // The jobs run on the app's loop after handle_deep_links returns, so the test waits for both
  // dispatched records before checking.
  ASSERT_TRUE(test_app_.wait_until([&] { return log_.count("INFO event=deep_link_navigation_dispatched") == 2; }));
  EXPECT_THAT(navigations(), UnorderedElementsAre(origin + "/acme/chat",
                                                  origin + "/desktop/sso?token=secret-token&returnTo=%2Facme"));
  // Each navigation is followed by its own focus request.
  EXPECT_EQ(backend().requests("focus_window").size(), 2u);
  EXPECT_THAT(log_.records(), UnorderedElementsAre("INFO event=deep_link_queued", "INFO event=deep_link_queued",
                                                   "INFO event=deep_link_navigation_dispatched",
                                                   "INFO event=deep_link_navigation_dispatched"));
  // No record carries a link, a token or a URL.
  for (const std::string& record : log_.records()) EXPECT_THAT(record, ::testing::MatchesRegex("[A-Z]+ event=[a-z_]+"));
}

// The first payload holds a non-string element and the second has trailing text, so both are
// dropped whole. The third ends in a space, which is allowed, so it alone navigates.
TEST_F(DispatchTest, EventPayloadLinksAreHandledAndBadPayloadsDroppedWhole) {
  on_deep_link_event(app(), R"(["zun://open?path=/acme/chat", 1])");
  on_deep_link_event(app(), R"(["zun://open?path=/acme/chat"] x)");
  on_deep_link_event(app(), R"(["zun://open?path=/acme/tickets/T-1"] )");
  // focus_window is the last request of a dispatch, so seeing one means the accepted link's job
  // has finished.
  ASSERT_TRUE(test_app_.wait_until([&] { return !backend().requests("focus_window").empty(); }));
  EXPECT_THAT(navigations(), ElementsAre(origin + "/acme/tickets/T-1"));
}

// dispatch_deep_link only posts the job. The queued record is written at once, and no request
// reaches the backend until drain runs the job.
TEST_F(DispatchTest, NavigatesFirstThenShowsUnminimizesAndFocuses) {
  dispatch_deep_link({app(), parse(origin + "/acme/chat")});
  EXPECT_THAT(log_.records(), ElementsAre("INFO event=deep_link_queued"));
  EXPECT_THAT(test_app_.kinds(), IsEmpty());  // posted, not yet run
  backend().drain();
  EXPECT_THAT(test_app_.kinds(), ElementsAre("navigate", "show_window", "unminimize_window", "focus_window"));
  EXPECT_THAT(navigations(), ElementsAre(origin + "/acme/chat"));
  EXPECT_THAT(log_.records(), ElementsAre("INFO event=deep_link_queued", "INFO event=deep_link_navigation_dispatched"));
}

// refused is the request kind the backend fails. sent lists the kinds that still reach it, in
// order. records lists the log records expected.
struct RefusalCase {
  std::string refused;
  std::vector<std::string> sent;
  std::vector<std::string> records;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.refused; }

class RefusalTest : public DispatchTest, public ::testing::WithParamInterface<RefusalCase> {};

// navigate_now runs the job directly, without posting. A refused navigate logs one ERROR and sends
// nothing else. A refused show, unminimize or focus comes after the dispatched record, so it logs
// that record plus one WARN, and no later step is sent.
TEST_P(RefusalTest, StopsAtTheFirstRefusalWithItsRecord) {
  backend().fail(GetParam().refused);
  navigate_now(origin + "/acme/chat");
  EXPECT_EQ(test_app_.kinds(), GetParam().sent);
  EXPECT_EQ(log_.records(), GetParam().records);
}

const std::string activation_failed = "WARN event=deep_link_window_activation_failed";
const std::string dispatched = "INFO event=deep_link_navigation_dispatched";
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusalTest,
    ::testing::Values(
        RefusalCase{"navigate", {"navigate"}, {"ERROR event=deep_link_navigation_failed"}},
        RefusalCase{"show_window", {"navigate", "show_window"}, {dispatched, activation_failed}},
        RefusalCase{"unminimize_window", {"navigate", "show_window", "unminimize_window"}, {dispatched, activation_failed}},
        RefusalCase{"focus_window",
                    {"navigate", "show_window", "unminimize_window", "focus_window"},
                    {dispatched, activation_failed}}));

// Once "main" is reported destroyed, the job finds no main window, sends no request and logs a
// single error.
TEST_F(DispatchTest, MissingMainWindowIsRecordedAndNothingIsSent) {
  backend().events().on_window_event("main", host::WindowEvent{host::WindowEventKind::Destroyed});
  navigate_now(origin + "/acme/chat");
  EXPECT_THAT(test_app_.kinds(), IsEmpty());
  EXPECT_THAT(log_.records(), ElementsAre("ERROR event=deep_link_main_window_missing"));
}

// With the loop unreachable, posting fails. The queued record is followed by dispatch_failed, and
// drain has no job to run.
TEST_F(DispatchTest, UnreachableLoopIsRecordedAsDispatchFailure) {
  backend().make_loop_unreachable();
  dispatch_deep_link({app(), parse(origin + "/acme/chat")});
  backend().drain();
  EXPECT_THAT(test_app_.kinds(), IsEmpty());
  EXPECT_THAT(log_.records(), ElementsAre("INFO event=deep_link_queued", "ERROR event=deep_link_dispatch_failed"));
}

}  // namespace
}  // namespace zun::shell
