#include <gtest/gtest.h>

#include "desktop/commands.h"
#include "desktop/notifications/toast_text.h"
#include "desktop/notifications_windows/toast_layer.h"
#include "desktop_test_app.h"

namespace zun::desktop {
namespace {

using host::testing::ToastCall;

const std::string scope(64, 'a');
const std::string link = "zun://activity?slug=team&scope=" + scope + "&event=chat:general";

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

std::string toast_xml(std::string_view launch, std::string_view title, std::string_view body) {
  return "<toast activationType=\"protocol\" launch=\"" + std::string(launch) +
         "\"><visual><binding template=\"ToastGeneric\"><text>" + std::string(title) + "</text><text>" +
         std::string(body) + "</text></binding></visual></toast>";
}

class Notifications : public ::testing::Test {
 protected:
  test::Answer send(const std::string& target, const std::string& title, const std::string& body) {
    desktop_notification_send(t.call("desktop_notification_send", {{"target", target}, {"title", title}, {"body", body}}));
    return t.answer();
  }
  test::Answer permission(bool request) {
    desktop_notification_permission(t.call("desktop_notification_permission", {{"request", request}}));
    return t.answer();
  }
  host::Status clear() { return desktop_notification_clear(t.main_window()); }
  // Nothing made by the runtime is left alive.
  void expect_all_released() {
    EXPECT_EQ(t.toasts().live_objects(), 0u);
    EXPECT_EQ(t.toasts().live_strings(), 0u);
  }

  test::DesktopTestApp t;
};

test::Answer refused(std::string text) { return {false, host::Json(std::move(text))}; }

// ---- the text rules ----

TEST(ToastText, EscapesTheFiveCharactersAmpersandFirst) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{{"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
                                         {"&amp;", "&amp;amp;"},
                                         {"&lt;b&gt;", "&amp;lt;b&amp;gt;"},
                                         {"plain \xC3\xBC text", "plain \xC3\xBC text"},
                                         {"", ""}}) {
    EXPECT_EQ(escape_toast_text(c.in), c.out) << c.in;
  }
}

TEST(ToastText, ControlCharactersAreCategoryCcOnly) {
  struct Case {
    std::string text;
    bool control;
  };
  for (const Case& c : std::vector<Case>{{"\t", true},
                                         {"\n", true},
                                         {"\r", true},
                                         {std::string("a\0b", 3), true},
                                         {"\x1f", true},
                                         {"\x7f", true},
                                         {"\xC2\x80", true},
                                         {"\xC2\x85", true},
                                         {"\xC2\x9F", true},
                                         {"\xC2\xA0", false},
                                         {"\xE2\x80\xA8", false},
                                         {"\xC4\x85 ok", false}}) {
    EXPECT_EQ(has_control_chars(c.text, ""), c.control) << testing::PrintToString(c.text);
    EXPECT_EQ(has_control_chars("title", c.text), c.control) << testing::PrintToString(c.text);
  }
}

// ---- the send command's checks, all before the runtime ----

TEST_F(Notifications, ChecksArgumentsInOrderBeforeTouchingTheRuntime) {
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string name, target, title, body;
    test::Answer answer;
  };
  const test::Answer ok{true, nullptr};
  const auto invalid = refused("invalid notification");
  const std::vector<Case> cases = {
      {"title of 240 bytes", link, std::string(240, 't'), "b", ok},
      {"title of 241 bytes", link, std::string(241, 't'), "b", invalid},
      {"80 three-byte characters", link, repeat(euro, 80), "b", ok},
      {"81 three-byte characters", link, repeat(euro, 81), "b", invalid},
      {"empty title", link, "", "b", invalid},
      {"empty body", link, "t", "", ok},
      {"body of 1000 bytes", link, "t", std::string(1000, 'b'), ok},
      {"body of 1001 bytes", link, "t", std::string(1001, 'b'), invalid},
      {"tab in title", link, "a\tb", "b", invalid},
      {"line feed in body", link, "t", "a\nb", invalid},
      {"carriage return in body", link, "t", "a\rb", invalid},
      {"U+0085 in title", link, "a\xC2\x85", "b", invalid},
      {"U+00A0 in title", link, "a\xC2\xA0z", "b", ok},
      {"relative target", "/desktop", "t", "b", refused("invalid target")},
      {"relative target and empty title", "/desktop", "", "b", refused("invalid target")},
      {"https target", "https://app.lumeno.example/x", "t", "b", invalid},
      {"open link", "zun://open?path=%2Fteam%2Fchat", "t", "b", invalid},
      {"spaces around the target", "  " + link + " ", "t", "b", ok},
      // The toast would carry what the parser dropped, and its click open nothing.
      {"tab in the target", link + "\t", "t", "b", refused("invalid target")},
      {"line feed in the target", "zun://activity?slug=s&\nscope=" + scope + "&event=e", "t", "b",
       refused("invalid target")},
      {"carriage return before the target", "\r" + link, "t", "b", refused("invalid target")},
      {"NUL in the target", link + std::string(1, '\0'), "t", "b", refused("invalid target")},
      {"U+0085 in the target", link + "\xC2\x85", "t", "b", refused("invalid target")},
      {"control character in the target and an empty title", link + "\t", "", "b", refused("invalid target")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.toasts().reset();
    EXPECT_EQ(send(c.target, c.title, c.body), c.answer);
    if (!c.answer.ok) {
      EXPECT_TRUE(t.toasts().calls().empty());
    }
    expect_all_released();
  }
}

TEST_F(Notifications, UntrustedCallerIsAnsweredFirstEvenWithBadArguments) {
  t.backend().set_current_url("main", "https://lumeno.example/");
  EXPECT_EQ(send("/desktop", "", std::string(1001, 'b')), refused("untrusted origin"));
  EXPECT_EQ(permission(true), refused("untrusted origin"));
  auto cleared = clear();
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error().text, "untrusted origin");
  t.backend().set_current_url("main", std::nullopt);
  EXPECT_EQ(send(link, "t", "b"), refused("unavailable"));
  EXPECT_TRUE(t.toasts().calls().empty());
}

TEST_F(Notifications, MissingArgumentIsTheHostsErrorAndNothingRuns) {
  desktop_notification_send(t.call("desktop_notification_send", {{"target", link}, {"body", "b"}}));
  auto answer = t.answer();
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.value.get<std::string>().find("title"), std::string::npos);
  desktop_notification_permission(t.call("desktop_notification_permission", {{"request", "yes"}}));
  EXPECT_FALSE(t.answer().ok);
  EXPECT_TRUE(t.toasts().calls().empty());
  EXPECT_TRUE(t.backend().requests("current_url").empty());
}

// ---- delivery ----

TEST_F(Notifications, ShowsTheTemplateWithEscapedTextsAndTheTargetAsGiven) {
  const std::string target = " " + link + " ";
  ASSERT_EQ(send(target, "&<>\"'", "&amp;"), (test::Answer{true, nullptr}));
  auto shown = t.toasts().shown();
  ASSERT_EQ(shown.size(), 1u);
  const std::string launch = " zun://activity?slug=team&amp;scope=" + scope + "&amp;event=chat:general ";
  EXPECT_EQ(shown[0].xml, toast_xml(launch, "&amp;&lt;&gt;&quot;&apos;", "&amp;amp;"));
  EXPECT_EQ(shown[0].app_identifier, "com.tarnwelldata.zun");
}

TEST_F(Notifications, SendReleasesEverythingInItsOrder) {
  ASSERT_TRUE(send(link, "t", "b").ok);
  EXPECT_EQ(t.toasts().calls(),
            (std::vector<std::string>{"RoInitialize", "XmlDocument", "make_hstring", "LoadXml", "release string",
                                      "CreateToastNotification", "make_hstring", "CreateToastNotifierWithId", "Show",
                                      "release notifier", "release toast", "release document", "RoUninitialize",
                                      "release string"}));
}

TEST_F(Notifications, EachFailingRuntimeStepHasItsTextAndStillUninitialises) {
  struct Case {
    ToastCall failing;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{ToastCall::CreateXmlDocument, "notification unavailable"},
                                         {ToastCall::LoadXml, "invalid notification"},
                                         {ToastCall::MakeHString, "invalid notification"},
                                         {ToastCall::CreateToastNotification, "notification unavailable"},
                                         {ToastCall::CreateToastNotifierWithId, "notification delivery unavailable"},
                                         {ToastCall::Show, "notification delivery unavailable"}}) {
    SCOPED_TRACE(c.text + " from " + std::string(host::testing::call_name(c.failing)));
    t.toasts().reset();
    t.toasts().fail(c.failing);
    EXPECT_EQ(send(link, "t", "b"), refused(c.text));
    EXPECT_EQ(t.toasts().uninitialize_count(), 1);
    EXPECT_TRUE(t.toasts().shown().empty());
    expect_all_released();
  }
}

TEST_F(Notifications, SendRunsOnAWorkerAsADetachedTask) {
  auto call = t.call("desktop_notification_send", {{"target", link}, {"title", "t"}, {"body", "b"}});
  t.app().spawn_task([call = std::make_shared<host::CommandCall>(std::move(call))]() mutable {
    desktop_notification_send(std::move(*call));
  }).detach();
  EXPECT_EQ(t.answer(), (test::Answer{true, nullptr}));
  EXPECT_EQ(t.toasts().shown().size(), 1u);
}

// ---- the apartment, for all three commands ----

TEST_F(Notifications, ApartmentOutcomesDecideTheUninitialisation) {
  struct Case {
    host::HResult init;
    int uninitialised;
    bool ok;
  };
  const std::vector<Case> cases = {{host::s_ok, 1, true},
                                   {host::s_false, 1, true},
                                   {host::rpc_e_changed_mode, 0, true},
                                   {host::e_fail, 0, false},
                                   {host::e_outofmemory, 0, false}};
  const std::vector<std::pair<std::string, std::function<bool()>>> commands = {
      {"send", [&] { return send(link, "t", "b").ok; }},
      {"permission", [&] { return permission(false).ok; }},
      {"clear", [&] { return clear().ok(); }},
  };
  for (const auto& [name, run] : commands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + std::to_string(c.init));
      t.toasts().reset();
      t.toasts().set_initialize_result(c.init);
      EXPECT_EQ(run(), c.ok);
      EXPECT_EQ(t.toasts().uninitialize_count(), c.uninitialised);
      if (!c.ok) {
        EXPECT_EQ(t.toasts().calls(), std::vector<std::string>{"RoInitialize"});
      }
      expect_all_released();
    }
  }
  t.toasts().reset();
  t.toasts().set_initialize_result(host::e_fail);
  EXPECT_EQ(send(link, "t", "b"), refused("notification runtime unavailable"));
  EXPECT_EQ(permission(true), refused("notification runtime unavailable"));
  EXPECT_EQ(clear().error().text, "notification runtime unavailable");
}

// ---- permission ----

TEST_F(Notifications, PermissionReadsTheSettingWhateverRequestHolds) {
  struct Case {
    std::int32_t setting;
    std::string answer;
  };
  for (const Case& c : std::vector<Case>{
           {0, "granted"}, {1, "denied"}, {2, "denied"}, {3, "denied"}, {4, "denied"}, {17, "denied"}}) {
    for (bool request : {true, false}) {
      SCOPED_TRACE(std::to_string(c.setting) + (request ? " asked" : " not asked"));
      t.toasts().reset();
      t.toasts().set_setting(c.setting);
      EXPECT_EQ(permission(request), (test::Answer{true, host::Json(c.answer)}));
      expect_all_released();
    }
  }
  EXPECT_EQ(t.toasts().calls(),
            (std::vector<std::string>{"RoInitialize", "make_hstring", "CreateToastNotifierWithId", "release string",
                                      "Setting", "release notifier", "RoUninitialize"}));
}

TEST_F(Notifications, PermissionFailuresAreSettingsUnavailable) {
  for (ToastCall failing : {ToastCall::MakeHString, ToastCall::CreateToastNotifierWithId, ToastCall::NotifierSetting}) {
    SCOPED_TRACE(host::testing::call_name(failing));
    t.toasts().reset();
    t.toasts().fail(failing);
    EXPECT_EQ(permission(true), refused("notification settings unavailable"));
    EXPECT_EQ(t.toasts().uninitialize_count(), 1);
    expect_all_released();
  }
}

// ---- clear ----

TEST_F(Notifications, ClearRemovesTheApplicationsToastsAndAnswersNull) {
  ASSERT_TRUE(clear().ok());
  EXPECT_EQ(t.toasts().cleared_ids(), std::vector<std::string>{"com.tarnwelldata.zun"});
  EXPECT_EQ(t.toasts().calls(),
            (std::vector<std::string>{"RoInitialize", "History", "make_hstring", "ClearWithId", "release string",
                                      "release history", "RoUninitialize"}));
}

TEST_F(Notifications, ClearFailuresAreCleanupUnavailable) {
  for (ToastCall failing : {ToastCall::History, ToastCall::ClearWithId}) {
    SCOPED_TRACE(host::testing::call_name(failing));
    t.toasts().reset();
    t.toasts().fail(failing);
    auto cleared = clear();
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error().text, "notification cleanup unavailable");
    EXPECT_EQ(t.toasts().uninitialize_count(), 1);
    expect_all_released();
  }
}

// ---- the toast layer's small parts ----

TEST(ToastLayer, ShowToastPassesOnTheNotifiersFailureAndMapDeliveryErrorHasOneText) {
  host::testing::TestToastRuntime runtime;
  auto document = runtime.create_xml_document();
  auto toast = runtime.create_toast_notification(document.value());
  EXPECT_EQ(show_toast(runtime, host::hresult_error(host::e_outofmemory), toast.value()), host::e_outofmemory);
  EXPECT_TRUE(runtime.shown().empty());
  EXPECT_TRUE(map_delivery_error(host::s_ok).ok());
  EXPECT_TRUE(map_delivery_error(host::s_false).ok());
  EXPECT_EQ(map_delivery_error(host::e_fail).error().text, "notification delivery unavailable");
}

}  // namespace
}  // namespace zun::desktop
