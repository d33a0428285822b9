// What a page's call may carry through the bridge: a body of at most
// max_command_body_bytes, refused before it is parsed or admitted, and JSON
// nested at most max_json_depth levels, refused with the call's usual argument
// error; a command name of any bytes is answered in valid JSON. After every
// refusal the bridge goes on answering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/test_app.h"
#include "host/core/channels.h"
#include "notification_fixture.h"

namespace zun::host {
namespace {

using test::error_of;
using test::service_page;

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

class BridgeInput : public NotificationApp {
 protected:
  // The channels the facility keeps, as list_channels answers them.
  Json channels() {
    auto answer = app.call_once("plugin:notification|list_channels", service_page);
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value;
  }
};

TEST_F(BridgeInput, ABodyOverTheBoundIsRefusedBeforeAnythingElse) {
  const std::string create = "plugin:notification|create_channel";
  // A body of exactly the bound, padded inside a string.
  std::string at_bound = R"({"id":"c","name":"n","pad":""})";
  at_bound.insert(at_bound.size() - 2, max_command_body_bytes - at_bound.size(), 'x');
  ASSERT_EQ(at_bound.size(), max_command_body_bytes);
  EXPECT_TRUE(app.call_once(create, service_page, at_bound).ok);

  struct Case {
    const char* what;
    std::string command, origin, body;
  };
  const std::vector<Case> cases = {
      {"one byte over", create, service_page, at_bound + " "},
      {"200,000 levels of nesting", create, service_page, nested(200000)},
      // Refused for its size, not for its origin: admission never looked.
      {"from a page that no grant admits", create, "https://evil.example", at_bound + " "},
      {"for the channel-data command, which needs no grant", std::string(channel_data_command), service_page,
       R"({"id":1,"pad":")" + std::string(max_command_body_bytes, 'x') + R"("})"},
  };
  for (const Case& c : cases) {
    std::string expected = "command " + c.command + " refused: its arguments are larger than " +
                           std::to_string(max_command_body_bytes) + " bytes";
    EXPECT_EQ(error_of(app.call_once(c.command, c.origin, c.body)), expected) << c.what;
  }
  // The next call works; only the one channel of the body at the bound was made.
  Json kept = channels();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["id"], "c");
}

TEST_F(BridgeInput, JsonDeeperThanTheBoundIsRefusedWithTheUsualArgumentError) {
  // The channel's object and 127 arrays inside it: the deepest value admitted,
  // stored, copied and answered back whole.
  const std::string deepest = R"({"id":"deep","name":"n","data":)" + nested(max_json_depth - 1) + "}";
  ASSERT_TRUE(app.call_once("plugin:notification|create_channel", service_page, deepest).ok);
  Json kept = channels();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["data"].dump(), nested(max_json_depth - 1));

  // As deep as a body within the size bound can nest.
  const std::size_t deepest_within_bound = (max_command_body_bytes - 64) / 2;
  const std::string raw_bytes = "expected a JSON object, got raw bytes";
  struct Case {
    std::string command, body, expected;
  };
  const std::vector<Case> cases = {
      {"plugin:notification|create_channel", R"({"id":"d","name":"n","data":)" + nested(max_json_depth) + "}",
       raw_bytes},
      {"plugin:notification|create_channel",
       R"({"id":"d","name":"n","data":)" + nested(deepest_within_bound) + "}", raw_bytes},
      {"plugin:notification|notify", R"({"options":)" + nested(deepest_within_bound) + "}", raw_bytes},
      {"plugin:notification|register_action_types", R"({"types":)" + nested(deepest_within_bound) + "}",
       raw_bytes},
      {std::string(channel_data_command), R"({"id":)" + nested(deepest_within_bound) + "}",
       "invalid args for command plugin:__channel|fetch"},
  };
  for (const Case& c : cases) {
    std::string error = error_of(app.call_once(c.command, service_page, c.body));
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.command << ": " << error;
    EXPECT_EQ(channels().size(), 1u) << c.command;  // and the next call works
  }
  EXPECT_TRUE(runtime.calls().empty()) << "a refused notification reached the toast runtime";
}

TEST_F(BridgeInput, ANameThatIsNotUtf8IsAnsweredWithItsBytesReplaced) {
  // The GTK bridge unescapes the name from the request's path, so a page that
  // posts to ".../desktop_ready%FF" sends the byte 0xFF; the answer names it.
  const std::string replaced = "\xef\xbf\xbd";
  struct Case {
    std::string name, body, expected;
  };
  const std::vector<Case> cases = {
      {"desktop_ready\xff", "{}", "command desktop_ready" + replaced + " not allowed by the application's capabilities"},
      {"plugin:notification|\xc3(", "{}",
       "command plugin:notification|" + replaced + "( not allowed by the application's capabilities"},
      {"\xff", std::string(max_command_body_bytes + 1, ' '),
       "command " + replaced + " refused: its arguments are larger than " + std::to_string(max_command_body_bytes) +
           " bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(app.call_once(c.name, service_page, c.body)), c.expected);
  EXPECT_TRUE(channels().empty());  // and the bridge goes on answering
}

}  // namespace
}  // namespace zun::host
