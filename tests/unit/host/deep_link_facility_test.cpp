/*
 * Checks the deep-link facility through a test application built with the deep-link plugin and a
 * recorder plugin that appends each raised new-link event to a shared vector. A start-up link is
 * read from the process arguments and kept for current_links. A link forwarded later through
 * forward_link_arguments is kept and also raised as a JSON array. The same argument cases drive
 * both paths. Other tests cover scheme registration, a backend failure during it, and the settings
 * that accept or break the build.
 */
#include "host/facilities/deep_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "shell/deep_links.h"
#include "../../support/test_app.h"

namespace zun::host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Schemes live under deep-link.desktop.schemes; their order here is the order they are registered
// in, "tnwzun,zun".
const Json link_schemes = Json::parse(R"({"deep-link": {"desktop": {"schemes": ["tnwzun", "zun"]}}})");
const std::string prog = "tnw-zun-desktop";

struct Facility {
  explicit Facility(std::vector<std::string> args, Json settings = link_schemes)
      : test_app({.plugins = {test::event_recorder_plugin(std::string(new_link_event), raised),
                              init_deep_link_plugin()},
                  .args = std::move(args),
                  .plugin_settings = std::move(settings)}) {}
  // The lookup is dereferenced unchecked, so this needs an application whose build succeeded.
  DeepLinkState& state() const { return *test_app.app().state().lookup<DeepLinkState>(); }
  // An error from current_links fails the test and yields no hrefs; an empty value means no link
  // is kept.
  std::vector<std::string> current() const {
    auto links = current_links(state());
    EXPECT_TRUE(links);
    std::vector<std::string> hrefs;
    if (links && links.value())
      for (const auto& link : *links.value()) hrefs.emplace_back(link.href());
    return hrefs;
  }

  // Declared before test_app so it is built first; the constructor hands it to the recorder
  // plugin, and reordering the members would pass it unconstructed.
  std::shared_ptr<std::vector<std::string>> raised = std::make_shared<std::vector<std::string>>();
  test::TestApp test_app;
};

struct ArgsCase {
  std::vector<std::string> args;
  std::vector<std::string> link;  // the link kept, empty for none
};
// gtest prints a parameter through this in failure messages; each argument is shown quoted.
void PrintTo(const ArgsCase& c, std::ostream* out) {
  for (const auto& arg : c.args) *out << '\'' << arg << "' ";
}

const std::vector<std::string> none;
const std::vector<ArgsCase> argument_cases = {
    {{prog, "zun://open?path=/acme/chat"}, {"zun://open?path=/acme/chat"}},
    {{prog, "tnwzun://auth/sso?token=t1"}, {"tnwzun://auth/sso?token=t1"}},
    {{prog, "ZUN://open?path=/acme/chat"}, {"zun://open?path=/acme/chat"}},
    {{prog}, none},
    {{}, none},
    {{prog, "zun://open?path=/a/chat", "zun://open?path=/b/chat"}, none},
    {{prog, "--flag"}, none},
    {{prog, "relative/zun"}, none},
    {{prog, "https://app.lumeno.example/acme/chat"}, none},
    {{prog, "zunx://open"}, none},
};

class StartLinkTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(StartLinkTest, OnlyOneLinkOfAConfiguredSchemeAfterTheProgramPath) {
  Facility facility(GetParam().args);
  ASSERT_TRUE(facility.test_app.handle()) << facility.test_app.build_error();
  EXPECT_EQ(facility.current(), GetParam().link);
  // This start's link waits for current_links; it is not raised as well.
  EXPECT_THAT(*facility.raised, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartLinkTest, ::testing::ValuesIn(argument_cases));

class ForwardTest : public ::testing::TestWithParam<ArgsCase> {};

// Starts with only the program path, so no link is kept until the forwarded arguments arrive.
TEST_P(ForwardTest, RaisesTheOneLinkAsAJsonArrayOrDoesNothing) {
  Facility facility({prog});
  forward_link_arguments(facility.test_app.app(), facility.state(), GetParam().args);
  EXPECT_EQ(facility.current(), GetParam().link);
  if (GetParam().link.empty()) {
    EXPECT_THAT(*facility.raised, IsEmpty());
    return;
  }
  ASSERT_THAT(*facility.raised, ElementsAre(Json::array({GetParam().args[1]}).dump()));
  auto decoded = shell::parse_json_url_list(facility.raised->front());
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ(decoded->front().href(), GetParam().link.front());
}

INSTANTIATE_TEST_SUITE_P(Arguments, ForwardTest, ::testing::ValuesIn(argument_cases));

// Quotes, a backslash and a tab must be escaped in the raised JSON; comparing the decoded URL with
// the parsed original shows they round-trip.
TEST(DeepLinkFacility, ForwardedLinkWithJsonSpecialCharactersRoundTrips) {
  Facility facility({prog});
  const std::string link = "zun://open?path=\"/a\\b\"\t";
  forward_link_arguments(facility.test_app.app(), facility.state(), {prog, link});
  ASSERT_EQ(facility.raised->size(), 1u);
  auto decoded = shell::parse_json_url_list(facility.raised->front());
  ASSERT_TRUE(decoded && decoded->size() == 1u);
  EXPECT_EQ(decoded->front(), *url::parse(link));
}

TEST(DeepLinkFacility, RegistersTheConfiguredSchemesInOrder) {
  Facility facility({prog});
  ASSERT_TRUE(register_link_schemes(facility.test_app.app(), facility.state()));
  auto registered = facility.test_app.backend().requests("register_url_schemes");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].detail, "tnwzun,zun");
}

TEST(DeepLinkFacility, RegistrationFailureIsReturned) {
  Facility facility({prog});
  // The backend's failure text is returned unchanged in the Status.
  facility.test_app.backend().fail("register_url_schemes", "no handler folder");
  Status registered = register_link_schemes(facility.test_app.app(), facility.state());
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error().text, "no handler folder");
}

TEST(DeepLinkFacility, WithoutSettingsNoSchemeIsAccepted) {
  // An empty settings object still builds, but with no schemes even a well-formed zun link is not
  // kept.
  Facility facility({prog, "zun://open?path=/acme/chat"}, Json::object());
  EXPECT_THAT(facility.state().schemes(), IsEmpty());
  EXPECT_THAT(facility.current(), IsEmpty());
}

TEST(DeepLinkFacility, MalformedSettingsFailTheBuild) {
  // A schemes string, a non-string entry, schemes outside desktop, and deep-link as an array each
  // fail the build with an error naming deep-link.
  for (const char* settings : {R"({"deep-link": {"desktop": {"schemes": "zun"}}})",
                               R"({"deep-link": {"desktop": {"schemes": ["zun", 1]}}})",
                               R"({"deep-link": {"schemes": ["zun"]}})", R"({"deep-link": []})"}) {
    Facility facility({prog}, Json::parse(settings));
    EXPECT_FALSE(facility.test_app.handle()) << settings;
    EXPECT_THAT(facility.test_app.build_error(), ::testing::HasSubstr("deep-link")) << settings;
  }
}

}  // namespace
}  // namespace zun::host
