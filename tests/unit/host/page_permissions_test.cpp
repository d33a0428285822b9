// Permission requests of the pages: the window's own site is asked once per
// kind and run, every other origin is refused without a question.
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

  // The answer a request from the page now shown got, if it got one yet.
  std::shared_ptr<std::optional<bool>> ask(std::vector<Permission> asked) {
    auto answer = std::make_shared<std::optional<bool>>();
    app.backend().events().on_permission_request("main", asked, [answer](bool allowed) { *answer = allowed; });
    return answer;
  }
  std::vector<std::string> questions() {
    std::vector<std::string> details;
    for (const auto& request : app.backend().requests("ask_permission")) details.push_back(request.detail);
    return details;
  }

  test::TestApp app;
  const std::string site = url::parse(config::service_origin)->origin();
};

TEST_F(PagePermissionsTest, TheWindowsSiteIsAskedOnceAndTheAnswerHoldsForTheRun) {
  auto first = ask({Permission::Location});
  auto same = ask({Permission::Location});  // while the dialog is open: no second dialog
  EXPECT_EQ(questions(), std::vector<std::string>{site + " location"});
  EXPECT_FALSE(first->has_value());
  app.backend().answer_permission_question(true);
  EXPECT_EQ(*first, true);
  EXPECT_EQ(*same, true);

  EXPECT_EQ(*ask({Permission::Location}), true);  // answered at once
  auto media = ask({Permission::Camera, Permission::Microphone});
  app.backend().answer_permission_question(false);
  EXPECT_EQ(*media, false);
  EXPECT_EQ(*ask({Permission::Camera}), false);
  EXPECT_EQ(*ask({Permission::Location, Permission::Microphone}), false);  // one refusal refuses it all
  EXPECT_EQ(questions(), (std::vector<std::string>{site + " location", site + " camera,microphone"}));
}

TEST_F(PagePermissionsTest, EveryOtherPageIsRefusedWithoutAQuestion) {
  for (const std::string& page : {std::string(config::apex_origin) + "/", std::string("about:blank"),
                                  std::string(config::offline_page_url()),
                                  "http://" + std::string(url::parse(config::service_origin)->host()) + "/desktop"}) {
    SCOPED_TRACE(page);
    app.backend().set_current_url("main", page);
    EXPECT_EQ(*ask({Permission::Camera}), false);
  }
  app.backend().set_current_url("main", std::nullopt);
  EXPECT_EQ(*ask({Permission::ScreenCapture}), false);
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
