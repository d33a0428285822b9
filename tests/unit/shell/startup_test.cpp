#include "shell/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "config/app_context.h"
#include "config/settings.h"
#include "host/backends/testing/test_backend.h"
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

  int run(std::vector<std::string> args = {"tnw-zun-desktop"}, const StartOptions& options = {}) {
    return run_desktop_app(std::move(args), backend_, options);
  }
  // The program as run_desktop_app builds it, not yet running.
  host::Result<host::AppHandle> build_assembled() {
    auto builder = assemble_desktop_app();
    if (!builder) return builder.error();
    auto context = config::build_app_context(*backend_, config::built_in_pages());
    if (!context) return context.error();
    return builder.value().build(backend_, std::move(context).value(), {"tnw-zun-desktop"});
  }
  std::string log() const {
    return test::read_file(data_.path() / "com.tarnwelldata.zun" / "logs" / "desktop.log");
  }

  test::TempFolder data_;
  std::shared_ptr<TestBackend> backend_;
};

TEST_F(StartupTest, FacilitiesAndOwnPluginAreRegisteredInOrder) {
  auto builder = assemble_desktop_app();
  ASSERT_TRUE(builder);
  std::vector<std::string> names;
  for (const host::Plugin& plugin : builder.value().plugins()) names.push_back(plugin.name);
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

// Each ends the start with code 101 and its own text, before anything is built.
TEST_F(StartupTest, AFailingConfigurationOrGuardEndsTheStartWithCode101) {
  struct Case {
    StartOptions options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{.texts = {.version = "0.1.x"}},
       "the configuration failed during its creation: the built-in version \"0.1.x\" is no semantic version\n"},
      {{.texts = {.service_origin = "https://"}},
       "the configuration failed during its creation: the built-in origin \"https://\" is no origin pattern\n"},
      // A guard the host refuses (here under a name it reserves) would leave
      // every navigation unguarded.
      {{.guard = [] {
          host::Plugin guard = navigation_guard_plugin();
          guard.name = "window";
          return guard;
        }},
       "error while running Tarnwell Zun desktop app: plugin name window is reserved by the host\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    backend_ = std::make_shared<TestBackend>();
    backend_->set_app_data_folder(data_.path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({"tnw-zun-desktop"}, c.options), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(backend_->requests().empty()) << "the host was not built";
  }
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
  auto app = build_assembled();
  ASSERT_TRUE(app) << app.error().text;
  // As the web view reports its loads to the host.
  const std::string url = std::string(config::service_origin) + "/desktop?token=secret";
  backend_->events().on_page_load("main", url, host::PageLoadPhase::Started);
  backend_->events().on_page_load("main", url, host::PageLoadPhase::Finished);
  const std::string text = log();
  auto started = text.find("[tnw_zun_desktop][INFO] event=page_load phase=Started\n");
  auto finished = text.find("[tnw_zun_desktop][INFO] event=page_load phase=Finished\n");
  EXPECT_NE(started, std::string::npos) << text;
  EXPECT_NE(finished, std::string::npos) << text;
  EXPECT_LT(started, finished);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_THAT(text, ::testing::Not(HasSubstr("secret")));
}

// The assembled program switches a failed page to the offline page and takes
// the network's return there as a Retry, both through the guard, and records
// neither.
TEST_F(StartupTest, AFailedLoadShowsTheOfflinePageAndTheNetworkBringsTheServiceBack) {
  auto app = build_assembled();
  ASSERT_TRUE(app) << app.error().text;
  backend_->events().on_ready();
  backend_->clear_requests();
  const std::string log_before = log();

  backend_->events().on_page_load_failed("main", config::start_page_url(), host::LoadFailure::Network);
  EXPECT_EQ(backend_->current_url("main"), config::offline_page_url());
  backend_->events().on_system_event(host::SystemEvent::NetworkAvailable);
  EXPECT_EQ(backend_->current_url("main"), config::start_page_url());
  EXPECT_EQ(log(), log_before);
}

}  // namespace
}  // namespace zun::shell
