// A web view whose content process ends: reload, then the offline page, and
// never a loop.
#include "host/core/crash_recovery.h"

#include <gtest/gtest.h>

#include "../../support/test_app.h"

namespace zun::host {
namespace {

using namespace std::chrono_literals;

TEST(CrashRecovery, ReloadsThenShowsTheOfflinePageThenWaits) {
  const CrashRecovery::Clock::time_point start{};
  const struct {
    std::chrono::seconds after_start;
    RecoveryStep step;
  } ends[] = {
      {0s, RecoveryStep::Reload},
      {29s, RecoveryStep::ShowOfflinePage},  // soon after the first
      {40s, RecoveryStep::Wait},             // soon after the second: no loop
      {69s, RecoveryStep::Wait},
      {99s, RecoveryStep::Reload},           // a quiet spell ends the run of trouble
      {200s, RecoveryStep::Reload},
  };
  CrashRecovery recovery;
  for (const auto& end : ends) {
    SCOPED_TRACE(end.after_start.count());
    EXPECT_EQ(recovery.on_process_ended(start + end.after_start), end.step);
  }
}

TEST(CrashRecovery, TheWindowReloadsItsPageAndThenShowsTheOfflinePage) {
  test::TestApp app;
  app.start();
  app.backend().events().on_content_process_ended("main");
  EXPECT_EQ(app.backend().requests(), (std::vector<testing::Request>{{"reload", "main", ""}}));
  app.backend().events().on_content_process_ended("main");
  EXPECT_EQ(app.backend().requests("navigate"),
            (std::vector<testing::Request>{{"navigate", "main", config::offline_page_url()}}));
  app.backend().clear_requests();
  app.backend().events().on_content_process_ended("main");
  EXPECT_TRUE(app.backend().requests().empty());
}

}  // namespace
}  // namespace zun::host
