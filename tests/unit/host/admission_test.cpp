// The admission test against the program's grant table: who may call what.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/test_app.h"
#include "config/build_settings.h"
#include "config/grants.h"
#include "desktop/connection.h"
#include "host/core/capabilities.h"
#include "shell/command_dispatcher.h"

namespace zun {
namespace {

using host::CallingPage;

// Both helpers dereference the parse result, so the configured origins must parse as URLs.
std::string service_host() { return std::string(url::parse(config::service_origin)->host()); }
std::string apex_host() { return std::string(url::parse(config::apex_origin)->host()); }

// A remote page carries false and the parsed URL, which is nullopt when the text does not parse. A
// local page carries true and no URL.
CallingPage remote(const std::string& text) { return CallingPage{false, url::parse(text)}; }
CallingPage local_page() { return CallingPage{true, std::nullopt}; }

// The same label is passed as both the window label and the web-view label. The authority is built
// once, on the first call, and every test here shares it; value() throws if the program's
// authority cannot be built.
bool admitted(std::string_view command, const CallingPage& page, std::string_view window = "main") {
  static const host::CommandAuthority authority = config::build_command_authority_for_app().value();
  return host::resolve_command_grants(authority, command, window, window, page).has_value();
}

// One name per grant spec, in table order.
std::vector<std::string> granted_commands() {
  std::vector<std::string> names;
  for (const auto& spec : config::command_grant_specs) names.emplace_back(spec.command);
  return names;
}

// Every command the host's manifests know, as a page names it.
std::vector<std::string> host_facility_commands() {
  // A key starting with core: loses those five characters, so allowed command version under
  // core:app becomes plugin:app|version. Any other key is used as written.
  std::vector<std::string> names;
  const host::Json manifests = config::host_permission_manifests();
  for (const auto& [key, manifest] : manifests.items()) {
    std::string facility = key.starts_with("core:") ? key.substr(5) : key;
    for (const auto& [name, permission] : manifest["permissions"].items())
      for (const auto& command : permission["commands"]["allow"])
        names.push_back("plugin:" + facility + "|" + command.get<std::string>());
  }
  return names;
}

// Who may call what, written out in its three groups: the service origin alone,
const std::set<std::string> service_only = {
    "desktop_channel", "desktop_notification_clear", "desktop_notification_permission", "desktop_notification_send",
    "desktop_ready",   "desktop_unread",             "plugin:app|version",              "plugin:resources|close",
};
// the service and the apex origins,
const std::set<std::string> service_and_apex = {
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:process|restart",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
};
// and the local pages alone.
const std::set<std::string> from_local_pages = {"desktop_retry"};

// The service origin gets both its own group and the group it shares with the apex origin.
std::set<std::string> from_service() {
  std::set<std::string> names = service_only;
  names.insert(service_and_apex.begin(), service_and_apex.end());
  return names;
}

// Candidates may repeat, and the set collapses them. The near misses check for exact matching:
// case, trailing space, a truncated or lengthened name, empty text, a bare prefix and a trailing
// newline. Any of them admitted would show up in the result and fail the comparison.
std::set<std::string> admitted_set(const CallingPage& page, std::string_view window = "main") {
  // Every name the table, the lists above or the host's manifests know.
  std::vector<std::string> candidates = granted_commands();
  for (const auto* list : {&service_only, &service_and_apex, &from_local_pages})
    candidates.insert(candidates.end(), list->begin(), list->end());
  for (std::string& name : host_facility_commands()) candidates.push_back(std::move(name));
  for (const char* misspelt : {"Desktop_ready", "desktop_ready ", "desktop_read", "desktop_readyy", "", "plugin:",
                               "plugin:app|", "plugin:notification", "plugin:APP|version", "desktop_retry\n"})
    candidates.emplace_back(misspelt);
  std::set<std::string> names;
  for (const std::string& name : candidates)
    if (admitted(name, page, window)) names.insert(name);
  return names;
}

// Each case compares the whole admitted set for one page and window, so an extra admitted command
// fails just as a missing one does.
TEST(Admission, WhoMayCallWhat) {
  const std::string service = std::string(config::service_origin);
  const std::string apex = std::string(config::apex_origin);
  const std::set<std::string> none;
  struct Case {
    const char* what;
    CallingPage page;
    std::string window;
    std::set<std::string> expected;
  };
  // The remote cases show that scheme, host and port must all match exactly, while path, query,
  // fragment, credentials and a written 443 do not matter. Window labels are matched
  // case-sensitively.
  const std::vector<Case> cases = {
      {"service origin", remote(service), "main", from_service()},
      {"service page with path, query and fragment", remote(service + "/desktop/inbox?tab=2#top"), "main",
       from_service()},
      {"service page with credentials and the written default port",
       remote("https://user:pw@" + service_host() + ":443/x"), "main", from_service()},
      {"service host in upper case", remote("https://" + [] {
         // Upper-casing the host must still give the service's full set, since the host is
         // compared after URL parsing.
         std::string host = service_host();
         for (char& c : host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return host;
       }() + "/"),
       "main", from_service()},
      {"apex origin", remote(apex + "/pricing"), "main", service_and_apex},
      {"offline page", local_page(), "main", from_local_pages},
      {"service host over plain http", remote("http://" + service_host() + "/desktop"), "main", none},
      {"service host on another port", remote("https://" + service_host() + ":8443/desktop"), "main", none},
      {"sub-domain of the service host", remote("https://eu." + service_host() + "/"), "main", none},
      {"service host as a prefix of another", remote("https://" + service_host() + ".evil.example/"), "main", none},
      {"service host over wss", remote("wss://" + service_host() + "/"), "main", none},
      {"apex host over plain http", remote("http://" + apex_host() + "/"), "main", none},
      {"another origin", remote("https://evil.example/"), "main", none},
      {"an opaque origin", CallingPage{false, std::nullopt}, "main", none},
      {"service page in another window", remote(service), "settings", none},
      {"service page in a window labelled Main", remote(service), "Main", none},
      {"offline page in another window", local_page(), "main2", none},
  };
  // SCOPED names are not used here, so the case's description is streamed onto each failure to
  // tell the rows apart.
  for (const Case& c : cases) EXPECT_EQ(admitted_set(c.page, c.window), c.expected) << c.what;
}

// Every manifest command missing from the grant table must be refused from the service, the apex
// and the local page.
TEST(Admission, HostCommandsOutsideTheGrantsAreRefusedFromEveryPage) {
  // Window, web-view, event, menu, tray, path, image, log, deep-link and
  // opener commands, the app facility's others and the process's exit.
  std::vector<CallingPage> pages = {remote(std::string(config::service_origin)),
                                    remote(std::string(config::apex_origin)), local_page()};
  const std::vector<std::string> names = granted_commands();
  const std::set<std::string> granted(names.begin(), names.end());
  std::size_t refused = 0;
  for (const std::string& name : host_facility_commands()) {
    if (granted.contains(name)) continue;
    for (const CallingPage& page : pages) EXPECT_FALSE(admitted(name, page)) << name;
    ++refused;
  }
  // Requiring at least one refusal keeps the loop from passing vacuously if the manifests yield
  // nothing outside the table.
  EXPECT_GT(refused, 0u);
  // These two are checked by name as well, so they stay refused even if the manifests stop listing
  // them.
  EXPECT_FALSE(admitted("plugin:process|exit", remote(std::string(config::service_origin))));
  EXPECT_FALSE(admitted("plugin:opener|open_url", remote(std::string(config::service_origin))));
}

// The channel data command is admitted with no grant from every page, including a foreign origin,
// an opaque one and a window other than main.
TEST(Admission, ChannelDataNeedsNoGrant) {
  for (const CallingPage& page : {remote(std::string(config::service_origin)), remote("https://evil.example/"),
                                  local_page(), CallingPage{false, std::nullopt}}) {
    EXPECT_TRUE(admitted(host::channel_data_command, page));
    EXPECT_TRUE(admitted(host::channel_data_command, page, "another-window"));
  }
}

// An apex call to plugin:updater|check matches exactly one grant, the one whose context is the
// apex origin text.
TEST(Admission, AdmittedCallCarriesTheMatchingGrantsInTableOrder) {
  const host::CommandAuthority authority = config::build_command_authority_for_app().value();
  auto from_apex = host::resolve_command_grants(authority, "plugin:updater|check", "main", "main",
                                                remote(std::string(config::apex_origin) + "/"));
  ASSERT_TRUE(from_apex);
  ASSERT_EQ(from_apex->size(), 1u);
  EXPECT_EQ(std::get<host::RemoteContext>((*from_apex)[0]->context).origin_text, config::apex_origin);
  // A grant admits by web-view label as well as by window label.
  host::GrantTable table;
  // The first grant names only a web-view pattern and the second only a window pattern, so one
  // call can match each by a different label.
  host::insert_command_grants(
      table, "probe",
      {host::CapabilityGrant{host::LocalContext{}, {}, {host::parse_window_pattern("panel-*")}, std::nullopt},
       host::CapabilityGrant{host::LocalContext{}, {host::parse_window_pattern("m?in")}, {}, std::nullopt}});
  auto both = host::build_command_authority({}, std::move(table), {}, {}, true);
  // Window main matches m?in and web-view panel-left matches panel-*. Both grants come back in
  // insertion order, as pointers into the authority's own table, so the authority must outlive the
  // result.
  auto kept = host::resolve_command_grants(both, "probe", "main", "panel-left", local_page());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0], &both.grants.at("probe")[0]);
  // mains fails m?in because ? takes exactly one character and the whole label must match; panel
  // fails panel-* for want of the hyphen.
  EXPECT_FALSE(host::resolve_command_grants(both, "probe", "mains", "panel", local_page()));
}

// A denied entry for the same context refuses the call even though a matching grant exists.
TEST(Admission, DeniedTableRefusesWhateverTheGrantsSay) {
  host::GrantTable table;
  auto service = host::RemoteContext{*host::parse_origin_pattern(config::service_origin),
                                     std::string(config::service_origin)};
  host::insert_command_grants(table, "probe",
                              {host::CapabilityGrant{service, {host::parse_window_pattern("main")}, {}, {}}});
  host::DeniedTable denied;
  denied["probe"] = {host::GrantContext{service}};
  auto authority = host::build_command_authority({}, std::move(table), std::move(denied), {}, true);
  EXPECT_FALSE(host::resolve_command_grants(authority, "probe", "main", "main",
                                            remote(std::string(config::service_origin))));
}

// With app_defines_permissions false, a local page reaches a program command such as desktop_ready
// without a grant. A plugin command such as plugin:process|exit is still refused.
TEST(Admission, LocalPagesReachTheProgramUngrantedOnlyWhenItHasNoPermissions) {
  host::CommandAuthority open = host::build_command_authority({}, {}, {}, {}, /*app_defines_permissions=*/false);
  EXPECT_TRUE(host::resolve_command_grants(open, "desktop_ready", "main", "main", local_page()));
  EXPECT_FALSE(host::resolve_command_grants(open, "plugin:process|exit", "main", "main", local_page()));
  // The program defines its own, so its local grant is desktop_retry alone.
  EXPECT_FALSE(admitted("desktop_ready", local_page()));
}

// ---- origin and window patterns ----

TEST(OriginPattern, AdmitsTheDefaultPortOnlyAndAnyPathQueryFragmentOrCredentials) {
  // A pattern with no port admits only the scheme's default port. APP.Example. is refused because
  // of its trailing dot; upper case alone is admitted elsewhere in this file.
  auto pattern = host::parse_origin_pattern("https://app.example");
  ASSERT_TRUE(pattern);
  struct Case {
    const char* url;
    bool admitted;
  };
  for (const Case& c : std::vector<Case>{{"https://app.example", true},
                                         {"https://app.example:443/a/b?c=d#e", true},
                                         {"https://x:y@app.example/?#", true},
                                         {"https://APP.Example./", false},
                                         {"https://app.example:444/", false},
                                         {"http://app.example/", false},
                                         {"https://app.example.org/", false},
                                         {"https://www.app.example/", false}}) {
    EXPECT_EQ(pattern->matches(*url::parse(c.url)), c.admitted) << c.url;
  }
  auto on_port = host::parse_origin_pattern("https://app.example:8443");
  ASSERT_TRUE(on_port);
  EXPECT_TRUE(on_port->matches(*url::parse("https://app.example:8443/x")));
  EXPECT_FALSE(on_port->matches(*url::parse("https://app.example/x")));
  // A written default port is the default port.
  auto written = host::parse_origin_pattern("https://app.example:443/");
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->port.matches(""));
  EXPECT_TRUE(written->pathname.is_wildcard());
}

TEST(OriginPattern, ComponentsTheTextGivesMustMatch) {
  auto pattern = host::parse_origin_pattern("https://app.example/api/*?v=1");
  ASSERT_TRUE(pattern);
  EXPECT_TRUE(pattern->matches(*url::parse("https://app.example/api/x/y?v=1#any")));
  EXPECT_FALSE(pattern->matches(*url::parse("https://app.example/api/x?v=2")));
  EXPECT_FALSE(pattern->matches(*url::parse("https://app.example/other?v=1")));
  EXPECT_FALSE(host::parse_origin_pattern("null"));
  EXPECT_FALSE(host::parse_origin_pattern("app.example"));
  EXPECT_FALSE(host::parse_origin_pattern("data:text/html,hi"));
}

// * takes any run of characters, including none, and ? takes exactly one. In *-? against a-b-c,
// the * takes a-b.
TEST(WindowPattern, GlobMatchesWholeLabelsCaseSensitively) {
  auto main = host::parse_window_pattern("main");
  EXPECT_TRUE(main.matches("main"));
  for (const char* other : {"Main", "main ", "mai", "main2", "", "xmain"}) EXPECT_FALSE(main.matches(other)) << other;
  EXPECT_TRUE(host::parse_window_pattern("panel-*").matches("panel-"));
  EXPECT_TRUE(host::parse_window_pattern("*-?").matches("a-b-c"));
  EXPECT_FALSE(host::parse_window_pattern("a?c").matches("ac"));
}

// ---- through the bridge ----

// Counts what reaches the program's handler, which answers nothing itself.
int handler_calls = 0;
// handler_calls is reset in SetUp. Each call that gets past admission passes through here before
// reaching the program's handler.
bool counting_handler(host::CommandCall&& call) {
  ++handler_calls;
  return shell::desktop_command_handler(std::move(call));
}

// Each test gets a fresh started TestApp with grants turned on. ready() dereferences the stored
// ConnectionState, so store_connection_state must run in SetUp before any test reads it.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_calls = 0;
    page.start();
    desktop::store_connection_state(page.app());
  }
  bool ready() { return page.app().state().lookup<desktop::ConnectionState>()->ready.load(); }
  test::TestApp page{{.handler = &counting_handler, .grants = true}};
};

// A refused answer names the command and says not allowed; the handler never runs and ready stays
// false.
TEST_F(Bridge, RefusedCallsNeverReachTheProgram) {
  const std::string service(config::service_origin);
  struct Case {
    const char* command;
    std::string origin;
    std::string label;
  };
  for (const Case& c : std::vector<Case>{{"desktop_ready", std::string(config::apex_origin), "main"},
                                         {"desktop_ready", std::string(config::local_page_origin), "main"},
                                         {"desktop_retry", service, "main"},
                                         {"Desktop_ready", service, "main"},
                                         {"desktop_ready", service, "other"},
                                         {"plugin:process|exit", service, "main"}}) {
    auto answer = page.call_once(c.command, c.origin, "{}", c.label);
    EXPECT_FALSE(answer.ok) << c.command << " from " << c.origin;
    EXPECT_NE(answer.value.get<std::string>().find(c.command), std::string::npos);
    EXPECT_NE(answer.value.get<std::string>().find("not allowed"), std::string::npos);
  }
  EXPECT_EQ(handler_calls, 0);
  EXPECT_FALSE(ready());
}

// The bridge takes a frame for a local page only when its Origin is exactly
// the local page origin; a near miss is a remote page, which no grant of the
// program's commands admits.
TEST_F(Bridge, OnlyTheExactLocalPageOriginIsALocalPage) {
  const std::vector<std::string> program_commands = {
      "desktop_retry",   "desktop_ready",           "desktop_unread",
      "desktop_channel", "desktop_notification_send", "desktop_notification_permission",
      "desktop_notification_clear"};
  // Each origin misses the local page origin by one detail: an extra label, a port, a suffix, an
  // upper-case scheme or a trailing slash. Each is therefore taken as a remote page and refused.
  for (const char* origin : {"zun-local://localhost.evil", "zun-local://localhost:1", "zun-local://localhostx",
                             "ZUN-LOCAL://localhost", "zun-local://localhost/"}) {
    for (const std::string& command : program_commands) {
      EXPECT_NE(test::error_of(page.call_once(command, origin)).find("not allowed"), std::string::npos)
          << command << " from " << origin;
    }
  }
  EXPECT_EQ(handler_calls, 0);
  // The local page itself reaches the program with desktop_retry, whose own
  // test then finds the window on no offline page.
  auto retry = page.call_once("desktop_retry", std::string(config::local_page_origin));
  // desktop_retry passes the grant and reaches the handler once. The handler then answers
  // untrusted origin because the window shows no offline page.
  EXPECT_EQ(retry.value, "untrusted origin");
  EXPECT_EQ(handler_calls, 1);
}

// set_current_url sets the top page. The frame's origin alone decides the grant check, so a
// foreign or null frame inside the service page is refused.
TEST_F(Bridge, AFrameIsAdmittedByItsOwnOriginNotByThePageAroundIt) {
  const std::string service(config::service_origin);
  // A frame of another origin inside the service's page: refused as itself.
  page.backend().set_current_url("main", service + "/desktop");
  for (const char* frame : {"https://evil.example", "null"}) {
    auto answer = page.call_once("desktop_ready", frame);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.value.get<std::string>().find("not allowed"), std::string::npos);
  }
  // plugin:app|version is granted to the service origin alone, so an apex frame is refused.
  EXPECT_FALSE(page.call_once("plugin:app|version", std::string(config::apex_origin)).ok);
  EXPECT_EQ(handler_calls, 0);
  EXPECT_FALSE(ready());
  // A service frame inside an apex page passes the grants, and the command's
  // own caller test, which reads the top page, refuses it.
  page.backend().set_current_url("main", std::string(config::apex_origin) + "/");
  // The service frame passes the grants, but desktop_ready checks the top page, which is the apex,
  // and answers untrusted origin.
  auto framed = page.call_once("desktop_ready", service);
  EXPECT_EQ(framed.value, "untrusted origin");
  EXPECT_FALSE(ready());
  // The service page itself.
  page.backend().set_current_url("main", service + "/desktop?x#y");
  // Frame and top page both belong to the service, so the call succeeds with a null value and sets
  // ready.
  auto own = page.call_once("desktop_ready", service);
  EXPECT_TRUE(own.ok);
  EXPECT_TRUE(own.value.is_null());
  EXPECT_TRUE(ready());
}

// The command passes admission, but with nothing registered to receive it the answer names the
// command and says not found.
TEST_F(Bridge, AdmittedCallWithoutAReceiverIsNotFound) {
  auto answer = page.call_once("plugin:updater|check", std::string(config::service_origin));
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.value.get<std::string>().find("plugin:updater|check"), std::string::npos);
  EXPECT_NE(answer.value.get<std::string>().find("not found"), std::string::npos);
}

// A foreign frame's channel data call is not refused, and it never reaches the program's handler.
TEST_F(Bridge, ChannelDataIsAnsweredByTheHostFromAnyFrame) {
  auto answer = page.call_once(std::string(host::channel_data_command), "https://evil.example");
  EXPECT_EQ(answer.value.get<std::string>().find("not allowed"), std::string::npos);
  EXPECT_EQ(handler_calls, 0);
}

}  // namespace
}  // namespace zun
