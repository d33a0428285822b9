// The dispatcher: exact names, arguments in order, one answer per call.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/test_app.h"
#include "config/build_settings.h"
#include "desktop/connection.h"
#include "desktop/tray.h"
#include "shell/command_dispatcher.h"

namespace zun {
namespace {

using test::AnswerLog;

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    page.start();
    // The connection state is stored right after start so that every test, including ready(),
    // finds it in the app's state; ready() dereferences the lookup result unchecked.
    desktop::store_connection_state(page.app());
    page.backend().set_current_url("main", service + "/desktop");
  }

  // A call handed to the dispatcher directly, as the host hands it over.
  host::CommandCall direct(std::string name, host::Json args, AnswerLog& log,
                           std::optional<std::string> window = "main") {
    // The log's responder takes text, so each Json answer is turned into its dump before it is
    // logged.
    auto respond = log.responder();
    return host::CommandCall{std::move(name), std::move(args), "main", std::move(window), page.handle(),
                             host::Responder([respond](bool ok, host::Json value) { respond(ok, value.dump()); }),
                             {}};
  }

  // Reads the atomic ready flag that desktop_ready sets, so a test can tell whether that command's
  // body ran.
  bool ready() { return page.app().state().lookup<desktop::ConnectionState>()->ready.load(); }

  const std::string service{config::service_origin};
  // Declared after service, so service is already built when page is constructed; grants is
  // switched on for the whole fixture.
  test::TestApp page{{.handler = &shell::desktop_command_handler, .grants = true}};
};

TEST_F(Dispatcher, OnlyTheSevenExactNamesAreHandled) {
  // Near misses by case, by surrounding whitespace, by one character too few or too many, plus an
  // empty name and a plugin-style name: each must be refused with no answer sent.
  for (const char* name : {"Desktop_ready", "desktop_ready ", " desktop_ready", "desktop_read", "desktop_readx",
                           "desktop_readyy", "DESKTOP_RETRY", "desktop_notification_sen",
                           "desktop_notification_sendx", "desktop_channel\n", "", "plugin:app|version"}) {
    AnswerLog log;
    auto call = direct(name, host::Json::object(), log);
    EXPECT_FALSE(shell::desktop_command_handler(std::move(call))) << name;
    EXPECT_EQ(log.size(), 0u) << name;
  }
  // Still false here, which shows that no near miss of desktop_ready ran its body.
  EXPECT_FALSE(ready());
  const std::vector<std::string> seven = {"desktop_ready",          "desktop_retry",
                                          "desktop_unread",         "desktop_channel",
                                          "desktop_notification_clear", "desktop_notification_send",
                                          "desktop_notification_permission"};
  AnswerLog log;
  for (const std::string& name : seven) EXPECT_TRUE(shell::desktop_command_handler(direct(name, host::Json::object(), log))) << name;
  // Some answers come from tasks, so the test waits for at least seven, then waits for idle to
  // catch any late duplicate before counting exactly.
  EXPECT_TRUE(page.wait_until([&] { return log.size() >= seven.size(); }));
  page.wait_until_idle();
  EXPECT_EQ(log.size(), seven.size());  // each exactly once
}

TEST_F(Dispatcher, InlineCommandsAnswerBeforeTheDispatcherReturns) {
  AnswerLog log;
  // Unknown and wrongly typed keys are ignored by desktop_ready, and its answer is already logged
  // when the handler returns, so no wait is needed.
  EXPECT_TRUE(shell::desktop_command_handler(direct("desktop_ready", {{"junk", 1}, {"count", "x"}}, log)));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log.answers()[0].ok);
  EXPECT_TRUE(log.answers()[0].value.is_null());
  EXPECT_TRUE(ready());
}

TEST_F(Dispatcher, CountIsAnUnsigned32BitInteger) {
  // The tray icon is built first so that tooltip changes reach the backend as set_tray_tooltip
  // requests.
  ASSERT_TRUE(page.app().build_tray_icon(desktop::tray_icon_spec(page.app()), desktop::on_tray_menu_event).ok());
  auto tooltips = [this] {
    std::vector<std::string> texts;
    for (const auto& request : page.backend().requests("set_tray_tooltip")) texts.push_back(request.detail);
    return texts;
  };
  const host::RgbaImage disc{16, 16, desktop::unread_badge()};
  // The largest count reaches the tray, capped, and the badge.
  EXPECT_TRUE(page.call_once("desktop_unread", service, R"({"count":4294967295})").ok);
  EXPECT_EQ(tooltips(), std::vector<std::string>{"Lumeno: 9999 unread"});
  EXPECT_EQ(page.backend().overlay("main"), disc);
  // Cleared so that the later empty-request checks cover only the rejected calls.
  page.backend().clear_requests();

  // Missing key, negative, 2^32, fraction, string, null, bool, array and wrong key case are each
  // rejected with an error naming both the key and the command.
  for (const char* body : {"{}", R"({"count":-1})", R"({"count":4294967296})", R"({"count":2.5})",
                           R"({"count":"3"})", R"({"count":null})", R"({"count":true})", R"({"count":[1]})",
                           R"({"Count":1})"}) {
    auto answer = page.call_once("desktop_unread", service, body);
    EXPECT_FALSE(answer.ok) << body;
    std::string text = answer.value.get<std::string>();
    EXPECT_NE(text.find("count"), std::string::npos) << body << ": " << text;
    EXPECT_NE(text.find("desktop_unread"), std::string::npos) << body << ": " << text;
  }
  auto raw = page.call_once("desktop_unread", service, "\x01\x02 not json");
  EXPECT_FALSE(raw.ok);
  EXPECT_NE(raw.value.get<std::string>().find("desktop_unread"), std::string::npos);
  // An argument error leaves the tooltip and the badge as they were.
  EXPECT_TRUE(tooltips().empty());
  EXPECT_TRUE(page.backend().requests("set_taskbar_overlay").empty());
  EXPECT_EQ(page.backend().overlay("main"), disc);

  // Extra keys are no argument error.
  EXPECT_TRUE(page.call_once("desktop_unread", service, R"({"count":7,"extra":{"a":1}})").ok);
  EXPECT_TRUE(page.call_once("desktop_unread", service, R"({"count":0})").ok);
  // A count of 7 shows in the tooltip, while 0 brings back the bare title and removes the overlay.
  EXPECT_EQ(tooltips(), (std::vector<std::string>{"Lumeno: 7 unread", "Lumeno"}));
  EXPECT_EQ(page.backend().overlay("main"), std::nullopt);
}

TEST_F(Dispatcher, TheWindowIsTakenBeforeAnyPageArgument) {
  AnswerLog log;
  // With no window and a bad count together, the error must name the window and not count, which
  // shows the window check runs before the arguments are parsed.
  EXPECT_TRUE(shell::desktop_command_handler(direct("desktop_unread", {{"count", -1}}, log, std::nullopt)));
  ASSERT_EQ(log.size(), 1u);
  std::string text = log.answers()[0].value.get<std::string>();
  EXPECT_EQ(text.find("count"), std::string::npos) << text;
  EXPECT_NE(text.find("window"), std::string::npos) << text;
}

TEST_F(Dispatcher, NotificationCommandsAnswerFromTheirTaskInTheOrderTasksFinish) {
  // Hold every worker so that the send task waits in the queue.
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool release = false;
  constexpr int workers = 4;  // the host's task runtime
  std::vector<host::JoinHandle> blockers;
  // Each blocker takes a worker and waits on release, so once all four have started the send task
  // can only sit in the queue.
  for (int i = 0; i < workers; ++i) {
    blockers.push_back(page.app().spawn_task([&] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    }));
  }
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started == workers; });
  }
  AnswerLog log;
  auto send = direct("desktop_notification_send", {{"target", "zun://x"}}, log);
  EXPECT_TRUE(shell::desktop_command_handler(std::move(send)));
  // The whole call was moved into the task, so the local copy is left with a null app.
  EXPECT_EQ(send.app, nullptr);  // moved whole into the task
  EXPECT_EQ(log.size(), 0u);
  EXPECT_TRUE(shell::desktop_command_handler(direct("desktop_ready", host::Json::object(), log)));
  // The later call has answered first (no ASSERT here: the workers must be let go).
  EXPECT_EQ(log.size(), 1u);
  // The size test guards the index, because a failed ASSERT would return early with the workers
  // still blocked.
  EXPECT_TRUE(log.size() == 1 && log.answers()[0].value.is_null());
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  // The blockers capture mutex, changed and release by reference, so they must be joined before
  // those locals are destroyed.
  for (const host::JoinHandle& blocker : blockers) blocker.join();  // before the gate leaves scope
  EXPECT_TRUE(page.wait_until([&] { return log.size() == 2; }));
  // The send arguments hold only a target, so the answer that arrives late is an error.
  EXPECT_TRUE(log.size() == 2 && !log.answers()[1].ok);  // the placeholder's or the body's own error for the missing keys
  page.wait_until_idle();
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace zun
