// The bookkeeping of held navigations: own loads, holds, and the page-load
// reports of a held top-level load that never loads.
#include "host/backends/gtk/navigation_holds.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::host::gtk {
namespace {

TEST(NavigationHolds, OwnLoadsAreKnownOnceEach) {
  NavigationHolds holds;
  holds.expect_own_load("https://a/");
  holds.expect_own_load("https://a/");
  EXPECT_TRUE(holds.take_own_load("https://a/"));
  EXPECT_TRUE(holds.take_own_load("https://a/"));
  EXPECT_FALSE(holds.take_own_load("https://a/"));
  holds.expect_own_load("https://b/");
  holds.page_committed();
  EXPECT_FALSE(holds.take_own_load("https://b/"));
}

TEST(NavigationHolds, AHeldTopLevelLoadLeavesNoReportsAndIsDecidedWhenItEnds) {
  NavigationHolds holds;
  ASSERT_TRUE(holds.hold("https://elsewhere/"));
  EXPECT_FALSE(holds.report_started());  // its Started comes before the hold settles
  EXPECT_TRUE(holds.release("https://elsewhere/"));
  holds.held_load_is_top_level("https://elsewhere/");
  EXPECT_FALSE(holds.take_kept_started());
  NavigationHolds::Finish finish = holds.load_finished();
  EXPECT_FALSE(finish.report);
  EXPECT_EQ(finish.held_top_level, "https://elsewhere/");
  // The next load is reported as any other.
  EXPECT_TRUE(holds.report_started());
  finish = holds.load_finished();
  EXPECT_TRUE(finish.report);
  EXPECT_FALSE(finish.held_top_level);
}

TEST(NavigationHolds, APageLoadDuringAFramesHoldIsReportedOnceTheHoldSettles) {
  NavigationHolds holds;
  ASSERT_TRUE(holds.hold("https://frame/"));
  EXPECT_FALSE(holds.release("https://other/"));
  EXPECT_FALSE(holds.report_started());
  EXPECT_TRUE(holds.release("https://frame/"));
  EXPECT_TRUE(holds.take_started_when_unheld());
  EXPECT_FALSE(holds.take_started_when_unheld());

  // A hold that never settles (its frame went away) delays a Started only
  // until the load moves on.
  ASSERT_TRUE(holds.hold("https://gone/"));
  EXPECT_FALSE(holds.report_started());
  EXPECT_FALSE(holds.take_started_when_unheld());
  EXPECT_TRUE(holds.take_kept_started());
  holds.page_committed();
  EXPECT_FALSE(holds.release("https://gone/"));
  EXPECT_TRUE(holds.report_started());
}

// Eighty frames at once: what cannot be held is refused, and every hold
// that was recorded stays held until it settles.
TEST(NavigationHolds, AHoldThatCannotBeRecordedIsRefusedAndNoneIsForgotten) {
  NavigationHolds holds;
  auto frame = [](int i) { return "https://elsewhere/frame-" + std::to_string(i); };
  for (int i = 0; i < 80; ++i) EXPECT_EQ(holds.hold(frame(i)), i < 64) << i;
  for (int i = 0; i < 80; ++i) EXPECT_EQ(holds.release(frame(i)), i < 64) << i;
  EXPECT_TRUE(holds.hold(frame(80)));  // room again once they settled

  for (int i = 0; i < 63; ++i) ASSERT_TRUE(holds.hold(frame(i)));
  EXPECT_FALSE(holds.hold(frame(63)));
  holds.page_committed();  // all moot with the old page
  EXPECT_TRUE(holds.hold(frame(63)));
}

}  // namespace
}  // namespace zun::host::gtk
