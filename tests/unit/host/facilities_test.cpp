// The host's granted facilities through the bridge with the real grant table:
// application version, process restart, the notification facility and the
// channel-data command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/test_app.h"
#include "host/core/channels.h"
#include "host/facilities/process.h"
#include "notification_fixture.h"

namespace zun::host {
namespace {

using test::apex_page;
using test::error_of;
using test::offline_page;
using test::service_page;

// A grant refusal reads "not allowed by the application's capabilities"; finding "not allowed" in
// the error is taken to mean the call was refused.
bool refused(const test::Answer& answer) { return error_of(answer).find("not allowed") != std::string::npos; }

// The service page and a path below it may read the version. The apex and offline pages may not,
// and no page may call the ungranted name command.
TEST(AppFacility, AnswersTheProductVersionToTheServiceOnly) {
  test::TestApp app({.grants = true});
  app.start();
  auto version = app.call("plugin:app|version", service_page + "/desktop");
  EXPECT_TRUE(version.ok);
  EXPECT_EQ(version.value, "0.1.7");
  EXPECT_TRUE(refused(app.call("plugin:app|version", apex_page)));
  EXPECT_TRUE(refused(app.call("plugin:app|version", offline_page)));
  EXPECT_TRUE(refused(app.call("plugin:app|name", service_page)));
}

// A start-up link is not replayed: a sign-in would run again with its old token.
TEST(ProcessFacility, RestartStartsTheProgramAgainWithoutItsLinkThenExitsWithZero) {
  // The second argument is a sign-in link that the restarted program must not receive.
  const std::vector<std::string> args = {"/opt/tnw-zun-desktop", "tnwzun://auth/sso?token=t1"};
  // Each origin gets a fresh application, because a restart leaves its exit code set.
  for (const std::string& origin : {service_page, apex_page}) {
    std::vector<Plugin> plugins;
    plugins.push_back(init_process_plugin());
    test::TestApp app({.plugins = std::move(plugins), .args = args, .grants = true});
    app.start();
    auto answer = app.call("plugin:process|restart", origin);
    EXPECT_TRUE(answer.ok) << origin;
    EXPECT_EQ(app.backend().requests("spawn_self"),
              (std::vector<testing::Request>{{"spawn_self", "", "/opt/tnw-zun-desktop"}}));
    EXPECT_EQ(app.backend().exit_code(), 0);
  }
}

// Other local users can read a process's command line for as long as it runs.
TEST(ProcessArguments, AreCopiedThenWipedFromWhereTheProcessKeepsThem) {
  using namespace std::string_literals;
  // The first argument is 20 bytes, so the second starts at 21. That one is 30 bytes, so "-x"
  // starts at 52; each argument ends in a NUL.
  std::string memory = "/opt/tnw-zun-desktop\0tnwzun://auth/sso?token=secret\0-x\0"s;
  std::vector<char*> argv = {memory.data(), memory.data() + 21, memory.data() + 52};
  auto args = take_process_arguments(3, argv.data());
  EXPECT_EQ(args, (std::vector<std::string>{"/opt/tnw-zun-desktop", "tnwzun://auth/sso?token=secret", "-x"}));
  // Only argv[0] survives; every later byte, including each NUL terminator, is zeroed.
  EXPECT_EQ(memory, "/opt/tnw-zun-desktop"s + std::string(memory.size() - 20, '\0'));
}

// A failed spawn answers "restart failed" and sets no exit code. The offline page may not restart,
// and exit is refused to every origin, so the process keeps running.
TEST(ProcessFacility, AFailedSpawnKeepsThisProcessAndExitIsNeverAdmitted) {
  std::vector<Plugin> plugins;
  plugins.push_back(init_process_plugin());
  test::TestApp app({.plugins = std::move(plugins),
                     .prepare = [](testing::TestBackend& b) { b.fail("spawn_self"); },
                     .grants = true});
  app.start();
  EXPECT_NE(error_of(app.call("plugin:process|restart", service_page)).find("restart failed"), std::string::npos);
  EXPECT_FALSE(app.backend().exit_code());
  EXPECT_TRUE(refused(app.call("plugin:process|restart", offline_page)));
  for (const std::string& origin : {service_page, apex_page, offline_page})
    EXPECT_TRUE(refused(app.call("plugin:process|exit", origin, {{"code", 3}})));
  EXPECT_FALSE(app.backend().exit_code());
}

class NotificationFacility : public NotificationApp {};

// notify answers null and show answers its given id. The toast XML escapes &, <, >, " and '.
TEST_F(NotificationFacility, NotifyShowsAnEscapedToastAndListsItAsActive) {
  auto shown = app.call("plugin:notification|notify", service_page,
                        {{"options", {{"title", "Tom & <Jerry>"}, {"body", "say \"hi\" 'now'"}}}});
  ASSERT_TRUE(shown.ok) << shown.value;
  EXPECT_TRUE(shown.value.is_null());
  auto id = app.call("plugin:notification|show", apex_page, {{"options", {{"title", "Second"}, {"id", 42}}}});
  EXPECT_EQ(id.value, 42);
  ASSERT_EQ(runtime.shown().size(), 2u);
  EXPECT_EQ(runtime.shown()[0].xml,
            "<toast><visual><binding template=\"ToastGeneric\"><text>Tom &amp; &lt;Jerry&gt;</text>"
            "<text>say &quot;hi&quot; &apos;now&apos;</text></binding></visual></toast>");
  EXPECT_EQ(runtime.shown()[0].app_identifier, "com.tarnwelldata.zun");
  // Each initialization of the toast runtime is paired with an uninitialization, and no runtime
  // object or string outlives a call.
  EXPECT_EQ(runtime.initialize_count(), runtime.uninitialize_count());
  EXPECT_EQ(runtime.live_objects(), 0u);
  EXPECT_EQ(runtime.live_strings(), 0u);

  // Active notifications are listed in the order shown, and remove_active drops one by id.
  auto active = app.call("plugin:notification|get_active", service_page);
  ASSERT_EQ(active.value.size(), 2u);
  EXPECT_EQ(active.value[0]["title"], "Tom & <Jerry>");
  EXPECT_EQ(active.value[1]["id"], 42);
  EXPECT_EQ(app.call("plugin:notification|get_pending", service_page).value, Json::array());
  EXPECT_TRUE(app.call("plugin:notification|remove_active", service_page,
                       {{"notifications", {{{"id", 42}}}}}).ok);
  EXPECT_EQ(app.call("plugin:notification|get_active", service_page).value.size(), 1u);
  // A batch shows each of its notifications, so two earlier plus two here make four.
  EXPECT_TRUE(app.call("plugin:notification|batch", service_page,
                       {{"notifications", {{{"title", "a"}}, {{"title", "b"}}}}}).ok);
  EXPECT_EQ(runtime.shown().size(), 4u);
}

// Four permission commands read the same state. It is granted while the runtime initializes and
// the user setting allows it, and denied otherwise.
TEST_F(NotificationFacility, PermissionFollowsWhetherTheServiceIsReachableAndEnabled) {
  auto read = [this] {
    return std::vector<Json>{app.call("plugin:notification|is_permission_granted", service_page).value,
                             app.call("plugin:notification|request_permission", apex_page).value,
                             app.call("plugin:notification|permission_state", service_page).value,
                             app.call("plugin:notification|check_permissions", service_page).value};
  };
  EXPECT_EQ(read(), (std::vector<Json>{true, "granted", "granted", {{"display", "granted"}}}));
  runtime.set_setting(static_cast<int32_t>(NotificationSetting::DisabledForUser));
  EXPECT_EQ(read(), (std::vector<Json>{false, "denied", "denied", {{"display", "denied"}}}));
  // The setting is reset so that the next denial comes only from the failed initialization, which
  // also makes notify answer "unavailable".
  runtime.set_setting(0);
  runtime.set_initialize_result(e_fail);
  EXPECT_EQ(read(), (std::vector<Json>{false, "denied", "denied", {{"display", "denied"}}}));
  EXPECT_NE(error_of(app.call("plugin:notification|notify", service_page, {{"options", {{"title", "x"}}}}))
                .find("unavailable"),
            std::string::npos);
  EXPECT_TRUE(runtime.shown().empty());
}

// Each malformed options value gets its own error text. A LoadXml failure reads "not valid" and a
// Show failure reads "unavailable"; neither leaves an active notification or a live runtime
// object.
TEST_F(NotificationFacility, BadOptionsAndFailedToastsAreClearErrors) {
  struct Case {
    Json args;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{Json::object(), "missing required key options"},
                                         {{{"options", "hello"}}, "must be an object"},
                                         {{{"options", Json::object()}}, "needs a title"},
                                         {{{"options", {{"title", 3}}}}, "needs a title"},
                                         {{{"options", {{"title", "t"}, {"body", 1}}}}, "body must be a text"}}) {
    EXPECT_NE(error_of(app.call("plugin:notification|notify", service_page, c.args)).find(c.expected),
              std::string::npos)
        << c.args;
  }
  runtime.fail(testing::ToastCall::LoadXml);
  EXPECT_NE(error_of(app.call("plugin:notification|notify", service_page, {{"options", {{"title", "t"}}}}))
                .find("not valid"),
            std::string::npos);
  // Without clearing, the LoadXml failure would still fire and hide the Show failure.
  runtime.clear_failures();
  runtime.fail(testing::ToastCall::Show);
  EXPECT_NE(error_of(app.call("plugin:notification|notify", service_page, {{"options", {{"title", "t"}}}}))
                .find("unavailable"),
            std::string::npos);
  EXPECT_EQ(app.call("plugin:notification|get_active", service_page).value, Json::array());
  EXPECT_EQ(runtime.live_objects(), 0u);
  EXPECT_EQ(runtime.live_strings(), 0u);
}

// Re-creating "chat" renames it rather than adding a third channel, leaving it at index 1 after
// "news". Deleting "news" twice gives an error on the second call.
TEST_F(NotificationFacility, ChannelsActionTypesAndListenersAreKept) {
  EXPECT_TRUE(app.call("plugin:notification|create_channel", service_page, {{"id", "chat"}, {"name", "Chat"}}).ok);
  EXPECT_TRUE(app.call("plugin:notification|create_channel", apex_page, {{"id", "news"}, {"name", "News"}}).ok);
  EXPECT_TRUE(app.call("plugin:notification|create_channel", service_page, {{"id", "chat"}, {"name", "Chats"}}).ok);
  auto channels = app.call("plugin:notification|list_channels", service_page).value;
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[1], (Json{{"id", "chat"}, {"name", "Chats"}}));
  EXPECT_TRUE(app.call("plugin:notification|delete_channel", service_page, {{"id", "news"}}).ok);
  EXPECT_EQ(error_of(app.call("plugin:notification|delete_channel", service_page, {{"id", "news"}})),
            "unknown notification channel news");
  EXPECT_NE(error_of(app.call("plugin:notification|create_channel", service_page, {{"id", "x"}})).find("name"),
            std::string::npos);

  EXPECT_TRUE(app.call("plugin:notification|register_action_types", service_page,
                       {{"types", {{{"id", "reply"}, {"actions", Json::array()}}}}}).ok);
  EXPECT_NE(error_of(app.call("plugin:notification|register_action_types", service_page, {{"types", {{{"x", 1}}}}}))
                .find("needs an id"),
            std::string::npos);
  // The listener's handler number 9 is the id of the channel its events are fetched from.
  EXPECT_TRUE(app.call("plugin:notification|register_listener", service_page, {{"event", "actionPerformed"},
                                                                              {"handler", 9}}).ok);
  // The listener's channel stays open: nothing is pending, nothing closed.
  EXPECT_EQ(app.call(std::string(channel_data_command), service_page, {{"id", 9}}).value,
            (Json{{"messages", Json::array()}, {"closed", false}}));
  // cancel needs a list of ids; a single number is refused.
  EXPECT_TRUE(app.call("plugin:notification|cancel", service_page, {{"notifications", {1, 2}}}).ok);
  EXPECT_NE(error_of(app.call("plugin:notification|cancel", service_page, {{"notifications", 1}})).find("a list"),
            std::string::npos);
}

// The apex page is admitted to every command even where its empty arguments fail, since only the
// refusal text is checked.
TEST_F(NotificationFacility, EverySixteenCommandsAreRefusedToTheOfflinePage) {
  for (const char* command : {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
                              "get_active", "get_pending", "is_permission_granted", "list_channels", "notify",
                              "permission_state", "register_action_types", "register_listener", "remove_active",
                              "request_permission", "show"}) {
    EXPECT_TRUE(refused(app.call("plugin:notification|" + std::string(command), offline_page))) << command;
    EXPECT_FALSE(refused(app.call("plugin:notification|" + std::string(command), apex_page))) << command;
  }
}

// The page script is checked only for these substrings: the bridge object, the command names it
// calls and the standard Notification API it defines.
TEST(NotificationScript, CarriesTheStandardApiOntoTheFacilitysCommands) {
  Plugin plugin = init_notification_plugin();
  ASSERT_EQ(plugin.page_scripts.size(), 1u);
  const std::string& script = plugin.page_scripts[0];
  for (const char* part : {"window.__ZUN__", "'notify'", "'request_permission'", "'is_permission_granted'",
                           "requestPermission", "'Notification'"})
    EXPECT_NE(script.find(part), std::string::npos) << part;
}

// Channel 5 belongs to web view "main". A fetch from another web view answers "unknown channel 5",
// while any origin in "main" gets the pending messages, which are drained as they are fetched.
TEST(ChannelData, AdmittedFromEveryPageAndBoundToItsWebView) {
  test::TestApp app({.grants = true});
  app.start();
  Channel channel = app.app().channels().open("main", 5);
  channel.send({{"n", 1}});
  channel.send({{"n", 2}});
  // Another web view, or a page no grant admits, still reaches the command,
  // but only the opening web view's channels.
  EXPECT_EQ(error_of(app.call(std::string(channel_data_command), offline_page, {{"id", 5}}, "other")),
            "unknown channel 5");
  auto first = app.call(std::string(channel_data_command), "https://evil.example", {{"id", 5}});
  EXPECT_EQ(first.value, (Json{{"messages", {{{"n", 1}}, {{"n", 2}}}}, {"closed", false}}));
  channel.send({{"n", 3}});
  channel.close();
  channel.send({{"n", 4}});  // after closing: dropped
  EXPECT_EQ(app.call(std::string(channel_data_command), offline_page, {{"id", 5}}).value,
            (Json{{"messages", {{{"n", 3}}}}, {"closed", true}}));
  // Once a fetch has reported the channel closed, the channel is gone.
  EXPECT_EQ(error_of(app.call(std::string(channel_data_command), service_page, {{"id", 5}})), "unknown channel 5");
  // A missing id, a string id and a negative id are all invalid arguments.
  for (const Json& args : {Json::object(), Json{{"id", "5"}}, Json{{"id", -5}}})
    EXPECT_NE(error_of(app.call(std::string(channel_data_command), service_page, args)).find("invalid args"),
              std::string::npos)
        << args;
}

// Sending max_pending_messages + 10 messages without a fetch drops the oldest ten, so the first
// kept message is 10.
TEST(ChannelData, AChannelNeverFetchedKeepsOnlyTheNewestMessages) {
  ChannelStore store;
  Channel channel = store.open("main", 1);
  for (std::size_t i = 0; i < max_pending_messages + 10; ++i) channel.send(Json(i));
  auto fetched = store.fetch("main", 1);
  ASSERT_TRUE(fetched.ok());
  EXPECT_EQ(fetched.value()["messages"].size(), max_pending_messages);
  EXPECT_EQ(fetched.value()["messages"][0], 10);
}

}  // namespace
}  // namespace zun::host
