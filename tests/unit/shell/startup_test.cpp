#include "shell/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/settings.h"
#include "host/testing/test_backend.h"
#include "../../support/temp_folder.h"

namespace zun::shell {
namespace {

using host::testing::TestBackend;
using ::testing::HasSubstr;

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    backend_ = std::make_shared<TestBackend>();
    backend_->set_app_data_folder(data_.path());
  }
  void TearDown() override { host::uninstall_logger(); }

  int run(std::vector<std::string> args = {"tnw-zun-desktop"}) {
    return run_desktop_app(std::move(args), backend_);
  }
  std::string log() const {
    return test::read_file(data_.path() / "com.tarnwelldata.zun" / "logs" / "desktop.log");
  }

  test::TempFolder data_;
  std::shared_ptr<TestBackend> backend_;
};

TEST_F(StartupTest, FacilitiesAndOwnPluginAreRegisteredInOrder) {
  host::AppBuilder builder = assemble_desktop_app();
  std::vector<std::string> names;
  for (const host::Plugin& plugin : builder.plugins()) names.push_back(plugin.name);
  EXPECT_THAT(names, ::testing::ElementsAre("log", "single-instance", "opener", "deep-link", "tnw-navigation-guard"));
}

TEST_F(StartupTest, OpensTheMainWindowOnTheStartPageAndWritesTheStartRecord) {
  EXPECT_EQ(run(), 0);
  auto windows = backend_->requests("create_window");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].target, "main");
  EXPECT_EQ(windows[0].detail, config::start_page_url());
  EXPECT_THAT(log(), HasSubstr("[tnw_zun_desktop][INFO] event=app_start version=0.1.7\n"));
}

TEST_F(StartupTest, FailedBuildEndsWithTheFatalMessageAndCode101) {
  backend_->fail("init", "no display");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 101);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("error while running Tarnwell Zun desktop app: no display"));
}

TEST_F(StartupTest, UnopenableLogFolderFailsTheBuild) {
  test::write_file(data_.path() / "com.tarnwelldata.zun", "a file, not a folder");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 101);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("error while running Tarnwell Zun desktop app: "));
  EXPECT_TRUE(backend_->requests("create_window").empty());
}

TEST_F(StartupTest, FailedMainWindowEndsTheStartBeforeTheSetupHook) {
  backend_->fail("create_window", "no screen");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 101);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("no screen"));
  EXPECT_THAT(log(), ::testing::Not(HasSubstr("event=app_start")));
}

TEST_F(StartupTest, PageLoadsAreRecordedWithoutTheirUrl) {
  EXPECT_EQ(run(), 0);
  // The hook is the host's; call it as the web view reports a load.
  host::Status started = host::install_file_logger(app_log_settings(), data_.path() / "com.tarnwelldata.zun" / "logs");
  ASSERT_TRUE(started);
  host::Window window(nullptr, "main");
  log_page_load(window, "https://app.lumeno.example/desktop?token=secret", host::PageLoadPhase::Started);
  log_page_load(window, "https://app.lumeno.example/desktop?token=secret", host::PageLoadPhase::Finished);
  EXPECT_THAT(log(), HasSubstr("[INFO] event=page_load phase=Started\n"));
  EXPECT_THAT(log(), HasSubstr("[INFO] event=page_load phase=Finished\n"));
  EXPECT_THAT(log(), ::testing::Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace zun::shell
