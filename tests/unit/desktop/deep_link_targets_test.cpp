/*
 * Tests deep_link_target, which maps a parsed link to a service page URL or to nothing, along with
 * the route and token checks it relies on. An activity link must carry exactly one slug, scope and
 * event; it becomes the service's /desktop/activate page with those three pairs written in a fixed
 * order and the event percent-encoded. An open link must carry exactly one path; once decoded, the
 * path must pass is_allowed_app_route and is then appended to the service origin. Any user name,
 * password, port, fragment, extra path, host in capitals, repeated or foreign pair, or a
 * serialized link over 2048 bytes yields no target.
 */
#include "desktop/deep_link_targets.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"

namespace zun::desktop {
namespace {

// Exactly 64 lower-case characters; the 63, 65 and upper-case cases show that both the length and
// the case are enforced.
const std::string scope(64, 'a');
const std::string origin(config::service_origin);

// The target of a link text, as its href; "" when the link parses but has none.
std::string target_of(const std::string& link) {
  auto parsed = url::parse(link);
  // No case expects this text, so a link the parser rejects always fails its test instead of
  // passing as "no target".
  if (!parsed) return "(no parse)";
  auto target = deep_link_target(*parsed);
  return target ? std::string(target->href()) : "";
}

// Builds an activity link with the given query.
std::string activation(const std::string& query) { return "zun://activity?" + query; }

struct LinkCase {
  std::string name;
  std::string link;
  std::string expected;  // "" for no target
};

class DeepLinkTargetTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DeepLinkTargetTest, GivesTheServicePageOrNone) {
  EXPECT_EQ(target_of(GetParam().link), GetParam().expected) << GetParam().link;
}

// The expected target for slug acme; each case appends its event, with ':' written as %3A.
const std::string activate = origin + "/desktop/activate?slug=acme&scope=" + scope;
// A valid activity link, reused for the fragment cases and the length-limit test.
const std::string well_formed = activation("slug=acme&scope=" + scope + "&event=chat:c1");

// Pairs may arrive in any order and are written slug, scope, event. Percent-encoded names are
// decoded, and empty pairs from doubled ampersands are skipped. The reserved slug "api" is
// accepted here, unlike in app routes, and alert ids go up to 100 characters. The scheme's case is
// ignored but the host's is not.
INSTANTIATE_TEST_SUITE_P(
    Activity, DeepLinkTargetTest,
    ::testing::Values(
        LinkCase{"PairsWrittenInFixedOrder", activation("event=alert:a7&slug=acme&scope=" + scope),
                 activate + "&event=alert%3Aa7"},
        LinkCase{"TrailingSlashPath", "zun://activity/?slug=acme&scope=" + scope + "&event=chat:c1",
                 activate + "&event=chat%3Ac1"},
        LinkCase{"SchemeInCapitals", "ZUN://activity?slug=acme&scope=" + scope + "&event=chat:c1",
                 activate + "&event=chat%3Ac1"},
        LinkCase{"ReservedSlugPassesHere", activation("slug=api&scope=" + scope + "&event=chat:c1"),
                 origin + "/desktop/activate?slug=api&scope=" + scope + "&event=chat%3Ac1"},
        LinkCase{"PercentEncodedNames", activation("%73lug=acme&scope=" + scope + "&event=chat%3Ac1"),
                 activate + "&event=chat%3Ac1"},
        LinkCase{"PaddedWithAmpersands", activation("&&slug=acme&&scope=" + scope + "&event=chat:c1&&"),
                 activate + "&event=chat%3Ac1"},
        LinkCase{"LongestAlertEvent", activation("slug=acme&scope=" + scope + "&event=alert:" + std::string(100, 'x')),
                 activate + "&event=alert%3A" + std::string(100, 'x')},
        LinkCase{"SecondSlug", activation("slug=acme&slug=acme&scope=" + scope + "&event=chat:c1"), ""},
        LinkCase{"SecondScope", activation("slug=acme&scope=" + scope + "&scope=" + scope + "&event=chat:c1"), ""},
        LinkCase{"SecondEvent", activation("slug=acme&scope=" + scope + "&event=chat:c1&event=chat:c1"), ""},
        LinkCase{"ForeignPair", activation("slug=acme&scope=" + scope + "&event=chat:c1&path=/acme/chat"), ""},
        LinkCase{"EmptyName", activation("slug=acme&scope=" + scope + "&event=chat:c1&=x"), ""},
        LinkCase{"NoSlug", activation("scope=" + scope + "&event=chat:c1"), ""},
        LinkCase{"NoScope", activation("slug=acme&event=chat:c1"), ""},
        LinkCase{"NoEvent", activation("slug=acme&scope=" + scope), ""},
        LinkCase{"NoQuery", "zun://activity", ""},
        LinkCase{"SlugNotAToken", activation("slug=ac.me&scope=" + scope + "&event=chat:c1"), ""},
        LinkCase{"ScopeUpperCase", activation("slug=acme&scope=" + std::string(64, 'A') + "&event=chat:c1"), ""},
        LinkCase{"Scope63", activation("slug=acme&scope=" + std::string(63, 'a') + "&event=chat:c1"), ""},
        LinkCase{"Scope65", activation("slug=acme&scope=" + std::string(65, 'a') + "&event=chat:c1"), ""},
        LinkCase{"EventChatEmpty", activation("slug=acme&scope=" + scope + "&event=chat:"), ""},
        LinkCase{"EventAlertEmpty", activation("slug=acme&scope=" + scope + "&event=alert:"), ""},
        LinkCase{"EventAlertTooLong", activation("slug=acme&scope=" + scope + "&event=alert:" + std::string(101, 'x')), ""},
        LinkCase{"EventTokenWithDot", activation("slug=acme&scope=" + scope + "&event=chat:c.1"), ""},
        LinkCase{"EventOtherKind", activation("slug=acme&scope=" + scope + "&event=mail:c1"), ""},
        LinkCase{"HostInCapitals", "zun://ACTIVITY?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"NoHost", "zun:activity?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"OtherScheme", "tnwzun://activity?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"UserName", "zun://u@activity?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"Password", "zun://:p@activity?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"Port", "zun://activity:443?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"PortZero", "zun://activity:0?slug=acme&scope=" + scope + "&event=chat:c1", ""},
        LinkCase{"Fragment", well_formed + "#x", ""},
        LinkCase{"EmptyFragment", well_formed + "#", ""},
        LinkCase{"OtherPath", "zun://activity/x?slug=acme&scope=" + scope + "&event=chat:c1", ""}),
    [](const auto& info) { return info.param.name; });

// The path value is decoded once and then checked as a route. %2541 decodes to %41, and a route
// may not contain '%', so that link is refused. A route with a reserved first segment, such as
// /api, is refused too.
INSTANTIATE_TEST_SUITE_P(
    Open, DeepLinkTargetTest,
    ::testing::Values(
        LinkCase{"EncodedChatThread", "zun://open?path=%2Facme%2Fchat%3Fthread%3Dab12", origin + "/acme/chat?thread=ab12"},
        LinkCase{"Ticket", "zun://open?path=/acme/tickets/T-17", origin + "/acme/tickets/T-17"},
        LinkCase{"TrailingSlashPath", "zun://open/?path=/acme/chat", origin + "/acme/chat"},
        LinkCase{"WorkItem", "zun://open?path=/acme/work%3Fitem%3DW_1", origin + "/acme/work?item=W_1"},
        LinkCase{"WhollyPercentEncoded", "zun://open?path=%2F%61%63%6D%65%2F%63%68%61%74", origin + "/acme/chat"},
        LinkCase{"PaddedWithAmpersands", "zun://open?&&path=/acme/chat&&", origin + "/acme/chat"},
        LinkCase{"DecodedPercentRefused", "zun://open?path=/acme/chat%3Fthread%3D%2541", ""},
        LinkCase{"SecondPath", "zun://open?path=/acme/chat&path=/acme/chat", ""},
        LinkCase{"OtherName", "zun://open?route=/acme/chat", ""},
        LinkCase{"NoQuery", "zun://open", ""},
        LinkCase{"RouteRefused", "zun://open?path=/api/chat", ""},
        LinkCase{"HostInCapitals", "zun://Open?path=/acme/chat", ""},
        LinkCase{"UserName", "zun://u@open?path=/acme/chat", ""},
        LinkCase{"Password", "zun://u:p@open?path=/acme/chat", ""},
        LinkCase{"Port", "zun://open:1?path=/acme/chat", ""},
        LinkCase{"Fragment", "zun://open?path=/acme/chat#top", ""},
        LinkCase{"EmptyFragment", "zun://open?path=/acme/chat#", ""},
        LinkCase{"OtherPath", "zun://open/x?path=/acme/chat", ""},
        LinkCase{"HttpsLink", "https://open?path=/acme/chat", ""},
        LinkCase{"OpenPairsOnActivityHost", "zun://activity?path=/acme/chat", ""}),
    [](const auto& info) { return info.param.name; });

// Both hosts share the limit: padding with ampersands, which add only empty pairs, brings the href
// to exactly 2048 bytes and still gives the target. One more byte gives none.
TEST(DeepLinkTarget, SerializationOf2048BytesPassesAnd2049IsRefused) {
  const std::string base = "zun://open?path=/acme/chat";
  // base has 26 characters, so 2022 ampersands are added to reach 2048; the ASSERT confirms the
  // parser keeps them all in href.
  std::string at_limit = base + std::string(2048 - base.size(), '&');
  ASSERT_EQ(url::parse(at_limit)->href().size(), 2048u);
  EXPECT_EQ(target_of(at_limit), origin + "/acme/chat");
  EXPECT_EQ(target_of(at_limit + "&"), "");

  // Adding a trailing '&' first means the padding that follows only adds empty pairs.
  const std::string link = well_formed + "&";
  std::string activity_at_limit = link + std::string(2048 - link.size(), '&');
  EXPECT_EQ(target_of(activity_at_limit), activate + "&event=chat%3Ac1");
  EXPECT_EQ(target_of(activity_at_limit + "&"), "");
}

// Only activity links give an activation URL; an open link gives none.
TEST(ActivityActivationUrl, RefusesOpenLinks) {
  EXPECT_FALSE(activity_activation_url(*url::parse("zun://open?path=/acme/chat")));
  EXPECT_TRUE(activity_activation_url(*url::parse(well_formed)));
}

struct RouteCase {
  std::string route;
  bool allowed;
};

// Lets gtest print a failing parameter as its quoted route.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << '"' << c.route << '"'; }

class AppRouteTest : public ::testing::TestWithParam<RouteCase> {};

// The cases cover /slug/chat, optionally with ?thread=token, and /slug/tickets/id and
// /slug/work?item=id. A bare trailing "?" is accepted after chat and tickets. A thread token may
// not hold '-' or '_', while ticket and work ids may. Slugs are matched against the reserved words
// case-sensitively, so /API/chat passes.
TEST_P(AppRouteTest, FollowsTheFourForms) {
  EXPECT_EQ(is_allowed_app_route(GetParam().route), GetParam().allowed) << GetParam().route;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, AppRouteTest,
    ::testing::Values(
        RouteCase{"/acme/tickets/T-17", true}, RouteCase{"/acme/tickets/a_b-c", true},
        RouteCase{"/acme/work?item=W-1", true}, RouteCase{"/acme/chat", true}, RouteCase{"/acme/chat?", true}, RouteCase{"/acme/tickets/T-17?", true},
        RouteCase{"/acme/chat?thread=ab12", true}, RouteCase{"/API/chat", true}, RouteCase{"/Desktop/chat", true},
        RouteCase{"/" + std::string(100, 's') + "/tickets/" + std::string(100, 'i'), true},
        RouteCase{"/acme/chat/", false}, RouteCase{"//acme/chat", false}, RouteCase{"acme/chat", false},
        RouteCase{"/acme//chat", false}, RouteCase{"/acme/tickets/", false}, RouteCase{"/acme/tickets", false},
        RouteCase{"/acme/tickets/T-17/x", false}, RouteCase{"/acme/tickets/T-17?x=1", false},
        RouteCase{"/acme/work", false}, RouteCase{"/acme/work?item=", false},
        RouteCase{"/acme/work?item=id&x=1", false}, RouteCase{"/acme/work?id=1", false},
        RouteCase{"/acme/chat?thread=", false}, RouteCase{"/acme/chat?thread=a_b", false},
        RouteCase{"/acme/chat?thread=a-b", false}, RouteCase{"/acme/chat?x=1", false},
        RouteCase{"/acme/chat?thread=ab?c", false}, RouteCase{"/acme/other", false}, RouteCase{"/acme/chat#x", false},
        RouteCase{"/acme/chat?thread=a%41", false}, RouteCase{"/acme/chat\\x", false},
        RouteCase{"/acme/chat?thread=a\x01", false}, RouteCase{"/acme/chat\x7f", false},
        RouteCase{"/ac.me/chat", false}, RouteCase{"/" + std::string(101, 's') + "/chat", false},
        RouteCase{"/acme/chat?thread=" + std::string(101, 't'), false},
        RouteCase{"/api/chat", false}, RouteCase{"/auth/chat", false}, RouteCase{"/login/chat", false},
        RouteCase{"/desktop/chat", false}, RouteCase{"/admin/chat", false}, RouteCase{"/s/chat", false},
        RouteCase{"/my/chat", false}, RouteCase{"", false}, RouteCase{"/", false}));

// A token is 1 to 100 ASCII letters, digits, '-' or '_'; the empty string and the 101-character
// string are both refused.
TEST(RouteToken, ClassAndLength) {
  EXPECT_TRUE(is_valid_route_token("aZ09-_"));
  EXPECT_TRUE(is_valid_route_token(std::string(100, 'a')));
  EXPECT_FALSE(is_valid_route_token(std::string(101, 'a')));
  EXPECT_FALSE(is_valid_route_token(""));
  for (std::string_view bad : {"a.b", "a b", "a/b", "a:b", "a+b", "\xc3\xa9"})
    EXPECT_FALSE(is_valid_route_token(bad)) << bad;
}

// Compares both order and count, so adding, removing or reordering a reserved word fails this
// test.
TEST(ReservedSlugs, AreTheSevenWordsInOrder) {
  EXPECT_EQ(std::vector<std::string_view>(reserved_slugs.begin(), reserved_slugs.end()),
            (std::vector<std::string_view>{"api", "auth", "login", "desktop", "admin", "s", "my"}));
}

}  // namespace
}  // namespace zun::desktop
