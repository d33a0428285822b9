#include "shell/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
  EXPECT_THAT(names, ::testing::ElementsAre("log", "process", "updater", "single-instance", "opener", "deep-link",
                                          "notification", "tnw-navigation-guard"));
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

// The link is dispatched by a task, which records it before it posts to the UI thread.
TEST_F(StartupTest, LinkOfTheStartIsHandledOnce) {
  EXPECT_EQ(run({"tnw-zun-desktop", "tnwzun://auth/sso?token=t1"}), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto count = [&] {
    std::string text = log();
    std::size_t found = 0;
    for (auto at = text.find("event=deep_link_queued"); at != std::string::npos;
         at = text.find("event=deep_link_queued", at + 1))
      ++found;
    return found;
  };
  while (count() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(count(), 1u);
  EXPECT_THAT(log(), ::testing::Not(HasSubstr("t1")));
}

TEST_F(StartupTest, ArgumentsThatAreNoSingleLinkHandleNothing) {
  for (std::vector<std::string> args : {std::vector<std::string>{"tnw-zun-desktop"},
                                        {"tnw-zun-desktop", "zun://activity", "zun://activity"},
                                        {"tnw-zun-desktop", "https://app.lumeno.example/desktop"}}) {
    backend_ = std::make_shared<TestBackend>();
    backend_->set_app_data_folder(data_.path());
    EXPECT_EQ(run(args), 0);
    EXPECT_THAT(log(), ::testing::Not(HasSubstr("event=deep_link")));
    host::uninstall_logger();
  }
}

TEST_F(StartupTest, SecondLaunchHandsOverAndEndsWithoutWindowOrRecord) {
  backend_->set_instance_role(host::InstanceRole::Secondary);
  EXPECT_EQ(run({"tnw-zun-desktop", "zun://activity?slug=a&scope=alert&event=e"}), 0);
  EXPECT_TRUE(backend_->requests("create_window").empty());
  ASSERT_EQ(backend_->sent_to_primary().size(), 1u);
  EXPECT_THAT(backend_->sent_to_primary()[0], HasSubstr("zun://activity?slug=a&scope=alert&event=e"));
  EXPECT_EQ(log(), "");  // the log facility started (the file exists) but nothing was written
  EXPECT_TRUE(std::filesystem::exists(data_.path() / "com.tarnwelldata.zun" / "logs" / "desktop.log"));
}

TEST_F(StartupTest, SecondLaunchStillRenewsAFullLogFile) {
  backend_->set_instance_role(host::InstanceRole::Secondary);
  auto logs = data_.path() / "com.tarnwelldata.zun" / "logs";
  std::filesystem::create_directories(logs);
  test::write_file(logs / "desktop.log", std::string(1'000'000, 'x'));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::filesystem::file_size(logs / "desktop.log"), 0u);
}

TEST_F(StartupTest, SetupErrorEndsTheStartAfterTheStartRecord) {
  backend_->fail("register_url_schemes", "registry refused");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 101);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("registry refused"));
  EXPECT_THAT(log(), HasSubstr("event=app_start version=0.1.7"));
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
