/*
 * Exercises the GTK toast backend in two layers. parse_toast_xml turns toast text into its root
 * name, activation type, launch string, title and body, and returns nothing for any malformed
 * input. FreedesktopToasts is then driven through its full call order with no notification service
 * reachable: initialize, make strings, create and load a document, create a notification and
 * notifier, read the setting, show, then clear history. Loading comes before creating a
 * notification, and a failed load leaves nothing to create one from.
 */
#include "host/backends/gtk/toast_content.h"

#include <gtest/gtest.h>

#include "host/backends/gtk/notifications.h"
#include "../../support/temp_folder.h"
#include "scoped_env.h"

namespace zun::host::gtk {
namespace {

// Pastes launch, title and body in unescaped, so entities, quotes and markup in the arguments
// reach the parser exactly as written; a launch of a" closes the attribute early.
std::string toast_xml(std::string_view launch, std::string_view title, std::string_view body) {
  return std::string("<toast activationType=\"protocol\" launch=\"") + std::string(launch) +
         "\"><visual><binding template=\"ToastGeneric\"><text>" + std::string(title) + "</text><text>" +
         std::string(body) + "</text></binding></visual></toast>";
}

TEST(ToastXml, EntitiesAreResolvedAndTextsKeptInOrder) {
  // The launch attribute uses &amp; entities, so the parser must resolve them in attributes as
  // well as in text.
  auto content = parse_toast_xml(toast_xml("zun://activity?a=1&amp;b=2&amp;c=3", "&amp;&lt;&gt;&quot;&apos;",
                                           "&amp;amp; caf&#xE9;"));
  ASSERT_TRUE(content);
  EXPECT_EQ(content->root, "toast");
  EXPECT_EQ(content->activation_type, "protocol");
  EXPECT_EQ(content->launch, "zun://activity?a=1&b=2&c=3");
  EXPECT_EQ(content->title(), "&<>\"'");
  // &amp;amp; becomes &amp;, which shows entities are resolved once and not again; the numeric
  // reference comes out as UTF-8 bytes.
  EXPECT_EQ(content->body(), "&amp; caf\xC3\xA9");
  auto empty_body = parse_toast_xml(toast_xml(" zun://x ", "t", ""));
  ASSERT_TRUE(empty_body);
  EXPECT_EQ(empty_body->body(), "");
  EXPECT_EQ(empty_body->launch, " zun://x ") << "attribute text is kept as written";
}

TEST(ToastXml, MalformedDocumentsAreRefused) {
  // Each case breaks one rule: no input, an unclosed root, a bare ampersand, an element inside
  // text, a quote ending the attribute, two roots, text before or after the root, invalid UTF-8,
  // and an undefined entity.
  const std::string cases[] = {
      "",
      "<toast>",
      toast_xml("a", "unescaped & ampersand", ""),
      toast_xml("a", "<b>stray element", ""),
      toast_xml("a\"", "t", "b"),
      "<toast/><toast/>",
      "text before <toast/>",
      "<toast/> text after",
      toast_xml("a", "bad utf-8 \xC3(", ""),
      toast_xml("a", "&unknown;", ""),
  };
  for (const std::string& xml : cases) EXPECT_FALSE(parse_toast_xml(xml)) << xml;
}

// Without a session bus the runtime still parses and refuses honestly.
TEST(FreedesktopToasts, WithoutANotificationServiceShowFailsAndSettingIsDisabled) {
  // Points the session bus at a socket path that does not exist, so the run never depends on
  // whatever bus the host machine has.
  testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zun-test-bus");
  FreedesktopToasts toasts;
  EXPECT_EQ(toasts.ro_initialize(), s_ok);
  auto app = toasts.make_hstring("com.example.zuntest");
  auto document = toasts.create_xml_document();
  auto bad = toasts.make_hstring("<toast>");
  auto good = toasts.make_hstring(toast_xml("zun://x", "t", "b"));
  ASSERT_TRUE(app && document && bad && good);
  EXPECT_FALSE(succeeded(toasts.load_xml(document.value(), bad.value())));
  // The only load so far failed, so the document holds no content for a notification.
  EXPECT_FALSE(toasts.create_toast_notification(document.value())) << "nothing loaded yet";
  EXPECT_TRUE(succeeded(toasts.load_xml(document.value(), good.value())));
  auto toast = toasts.create_toast_notification(document.value());
  auto notifier = toasts.create_toast_notifier_with_id(app.value());
  ASSERT_TRUE(toast && notifier);
  auto setting = toasts.notifier_setting(notifier.value());
  ASSERT_TRUE(setting);
  EXPECT_NE(setting.value(), NotificationSetting::Enabled);
  EXPECT_FALSE(succeeded(toasts.show(notifier.value(), toast.value())));
  auto history = toasts.history();
  ASSERT_TRUE(history);
  // Clearing succeeds even though nothing was ever shown.
  EXPECT_TRUE(succeeded(toasts.clear_with_id(history.value(), app.value()))) << "nothing of ours to close";
}

}  // namespace
}  // namespace zun::host::gtk
