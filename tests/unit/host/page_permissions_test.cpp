// Permission requests of the pages and their frames: the window's own site is
// asked once per kind and run, every other origin is refused without a question.
#include "host/core/page_permissions.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/test_app.h"

namespace zun::host {
namespace {

class PagePermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override { app.start(); }

  // The answer a request got, if it got one yet; by default one that the
  // backend can place only as the page's, a page of the site with no other frames.
  std::shared_ptr<std::optional<bool>> ask(std::vector<Permission> asked,
                                           std::optional<PermissionRequester> requester = std::nullopt) {
    auto answer = std::make_shared<std::optional<bool>>();
    app.backend().events().on_permission_request("main", requester.value_or(PermissionRequester{std::nullopt, site, false}), asked,
                                                 [answer](bool allowed) { *answer = allowed; });
    return answer;
  }
  std::vector<std::string> questions() {
    std::vector<std::string> details;
    for (const auto& request : app.backend().requests("ask_permission")) details.push_back(request.detail);
    return details;
  }

  test::TestApp app;
  const std::string site = url::parse(config::service_origin)->origin();
  const std::string apex = url::parse(config::apex_origin)->origin();
};

TEST_F(PagePermissionsTest, TheWindowsSiteIsAskedOnceAndTheAnswerHoldsForTheRun) {
  auto first = ask({Permission::Location});
  auto same = ask({Permission::Location});  // while the dialog is open: no second dialog
  EXPECT_EQ(questions(), std::vector<std::string>{site + " location"});
  EXPECT_FALSE(first->has_value());
  app.backend().answer_permission_question(PermissionAnswer::Allowed);
  EXPECT_EQ(*first, true);
  EXPECT_EQ(*same, true);

  EXPECT_EQ(*ask({Permission::Location}), true);  // answered at once
  auto media = ask({Permission::Camera, Permission::Microphone});
  app.backend().answer_permission_question(PermissionAnswer::Denied);
  EXPECT_EQ(*media, false);
  EXPECT_EQ(*ask({Permission::Camera}), false);
  EXPECT_EQ(*ask({Permission::Location, Permission::Microphone}), false);  // one refusal refuses it all
  EXPECT_EQ(questions(), (std::vector<std::string>{site + " location", site + " camera,microphone"}));
}

// Two questions of one origin open at once are two dialogs: the answer to
// the camera is no answer to the location.
TEST_F(PagePermissionsTest, QuestionsOfOtherKindsAreNeverMerged) {
  auto camera = ask({Permission::Camera});
  auto location = ask({Permission::Location});
  EXPECT_EQ(questions(), (std::vector<std::string>{site + " camera", site + " location"}));
  app.backend().answer_permission_question(PermissionAnswer::Allowed);
  EXPECT_EQ(*camera, true);
  EXPECT_FALSE(location->has_value());
  app.backend().answer_permission_question(PermissionAnswer::Denied);
  EXPECT_EQ(*location, false);
}

// Escape or closing the dialog answers nothing; screen capture is asked
// every time, whatever the last answer was.
TEST_F(PagePermissionsTest, OnlyTheButtonsAnswerAndScreenCaptureAsksEveryTime) {
  auto dismissed = ask({Permission::Camera});
  app.backend().answer_permission_question(PermissionAnswer::Dismissed);
  EXPECT_EQ(*dismissed, false);
  auto again = ask({Permission::Camera});
  EXPECT_FALSE(again->has_value());
  app.backend().answer_permission_question(PermissionAnswer::Allowed);
  EXPECT_EQ(*again, true);

  for (PermissionAnswer given : {PermissionAnswer::Allowed, PermissionAnswer::Denied, PermissionAnswer::Allowed}) {
    auto screen = ask({Permission::ScreenCapture});
    ASSERT_FALSE(screen->has_value());
    app.backend().answer_permission_question(given);
    EXPECT_EQ(*screen, given == PermissionAnswer::Allowed);
  }
  EXPECT_EQ(questions(), (std::vector<std::string>{site + " camera", site + " camera", site + " screen",
                                                   site + " screen", site + " screen"}));
}

// The origin that asks decides, not the page the window shows or is loading.
TEST_F(PagePermissionsTest, TheRequestersOriginDecidesAndTheDialogNamesIt) {
  const std::string site_page = std::string(config::service_origin) + "/desktop";
  app.backend().set_current_url("main", site_page);
  auto allowed = ask({Permission::Location});
  app.backend().answer_permission_question(PermissionAnswer::Allowed);
  ASSERT_EQ(*allowed, true);

  const struct {
    const char* what;
    PermissionRequester requester;
    std::optional<bool> answer;
  } cases[] = {
      {"a frame of the apex site, named by the engine", {apex, site, true}, false},
      {"a frame of the apex site, named, in a page of no other frames", {apex, site, false}, false},
      {"an opaque frame", {"null", site, true}, false},
      {"a frame of the site, named, in a page of other frames", {site, site, true}, true},
      {"unnamed, in the site's page that holds a frame of another origin", {std::nullopt, site, true}, false},
      {"unnamed, with nothing known of the page", {std::nullopt, std::nullopt, true}, false},
      {"unnamed, in the apex page that holds no other frame", {std::nullopt, apex, false}, false},
      {"unnamed, in the site's page that holds no other frame", {std::nullopt, site, false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(*ask({Permission::Location}, c.requester), c.answer);
  }

  // While the window loads the site, the apex page it still shows asks:
  // the apex page is refused, whatever the URL it is loading.
  app.backend().set_current_url("main", site_page);
  EXPECT_EQ(*ask({Permission::Location}, PermissionRequester{std::nullopt, apex, false}), false);
  // And the other way round: the site's page asks while an apex page loads.
  app.backend().set_current_url("main", std::string(config::apex_origin) + "/");
  EXPECT_EQ(*ask({Permission::Location}, PermissionRequester{std::nullopt, site, false}), true);
  EXPECT_EQ(questions(), std::vector<std::string>{site + " location"});
}

TEST_F(PagePermissionsTest, EveryOtherOriginIsRefusedWithoutAQuestion) {
  for (const std::string& page : {std::string(config::apex_origin) + "/", std::string("about:blank"),
                                  std::string(config::offline_page_url()),
                                  "http://" + std::string(url::parse(config::service_origin)->host()) + "/desktop"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(*ask({Permission::Camera}, PermissionRequester{std::nullopt, url::parse(page)->origin(), false}), false);
  }
  EXPECT_EQ(*ask({Permission::ScreenCapture}, PermissionRequester{std::nullopt, std::nullopt, false}), false);
  EXPECT_TRUE(questions().empty());
}

TEST(PermissionQuestion, NamesTheOriginAndWhatItAsks) {
  const std::string origin = "https://app.example";
  EXPECT_EQ(permission_question(origin, {Permission::Camera}), "https://app.example wants to use your camera.");
  EXPECT_EQ(permission_question(origin, {Permission::Microphone, Permission::Camera}),
            "https://app.example wants to use your camera and microphone.");
  EXPECT_EQ(permission_question(origin, {Permission::Microphone}), "https://app.example wants to use your microphone.");
  EXPECT_EQ(permission_question(origin, {Permission::ScreenCapture}),
            "https://app.example wants to share your screen.");
  EXPECT_EQ(permission_question(origin, {Permission::Location, Permission::Microphone}),
            "https://app.example wants to use your microphone and know your location.");
}

}  // namespace
}  // namespace zun::host
