// Where the application ends: only on the UI thread, which owns its windows
// and web views, whichever thread lets go of it last.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "../../support/app_options.h"
#include "host/core/app.h"

namespace zun::host {
namespace {

// Kept in the application's state store, so it goes when the application does.
struct EndWitness {
  std::shared_ptr<std::optional<std::thread::id>> ended_on;
  ~EndWitness() { *ended_on = std::this_thread::get_id(); }
};

TEST(AppEnd, ALastHandleDroppedByATaskLeavesTheApplicationToTheUiThread) {
  test::BuiltApp built = test::build_app({});
  ASSERT_TRUE(built.app) << built.error;
  auto ended_on = std::make_shared<std::optional<std::thread::id>>();
  built.app->state().store(std::make_shared<EndWitness>(ended_on));
  App* app = built.app.get();
  std::weak_ptr<App> watch = built.app;

  // A task that outlives every other handle, as one may at the end of a run.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  app->spawn_task([handle = std::move(built.app), released]() mutable {
       released.wait();
       handle.reset();
     }).detach();
  release.set_value();
  app->tasks().wait_idle();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(*ended_on) << "torn down on the task's thread";

  // Still whole: this, the UI thread, may end it.
  EXPECT_TRUE(app->is_ui_thread());
  delete app;
  EXPECT_EQ(*ended_on, std::this_thread::get_id());
}

TEST(AppEnd, TheLastHandleOnTheUiThreadEndsTheApplicationThere) {
  test::BuiltApp built = test::build_app({});
  ASSERT_TRUE(built.app) << built.error;
  auto ended_on = std::make_shared<std::optional<std::thread::id>>();
  built.app->state().store(std::make_shared<EndWitness>(ended_on));
  built.app.reset();
  EXPECT_EQ(*ended_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace zun::host
