/*
 * Tests the single-instance facility through the test backend, which decides whether a launch is
 * the first (Primary) or a later (Secondary) one. A Secondary build sends one encoded message of
 * its arguments and working folder to the primary, exits with code zero and stops the plugin
 * chain, so no window is made and later plugins never start. A Primary claims the instance, and
 * each message delivered to it reaches the registered callback; only arguments of exactly the
 * program and one link also raise the new-link event, and only when the deep-link plugin is
 * present. The encoder and decoder are also tested on their own: a size bound on both sides,
 * refusal of every malformed or cut-short message, and replacement of bytes that are not UTF-8.
 */
#include "host/facilities/single_instance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "host/facilities/deep_link.h"
#include "../../support/test_app.h"

namespace zun::host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The program name and one link, given as arguments of a launch.
const std::string prog = "tnw-zun-desktop";
const std::string link = "zun://open?path=/acme/chat";
// Plugin settings that list the deep-link schemes, so that `link` counts as a deep link.
const Json link_schemes = Json::parse(R"({"deep-link": {"desktop": {"schemes": ["tnwzun", "zun"]}}})");

// A global, because the callback is a plain function with no state of its own; SetUp clears it,
// since it outlives each test.
std::vector<SecondLaunch> callback_calls;
// Records every second launch that the primary hands to the callback, in the order they arrive.
void record_second_launch(const std::vector<std::string>& args, const std::string& working_folder) {
  callback_calls.push_back({args, working_folder});
}

// A plugin after the single-instance facility: it starts only in the running instance.
Plugin later_plugin(std::shared_ptr<bool> started) {
  // Its setup only sets the shared flag, so a test can see whether the build went past the
  // single-instance plugin.
  Plugin plugin;
  plugin.name = "test-later";
  plugin.setup = [started](App&) {
    *started = true;
    return success();
  };
  return plugin;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Each test starts with no recorded calls, whatever the previous test left behind.
  void SetUp() override { callback_calls.clear(); }

  // `failing` names one backend request that is made to fail with "channel down"; an empty name
  // makes nothing fail.
  std::unique_ptr<test::TestApp> build(InstanceRole role, std::vector<std::string> args, bool with_deep_links = true,
                                       std::string failing = "") {
    // The order matters: the event recorder comes first so it sees the raised event, and
    // later_plugin comes after the single-instance plugin so that a Secondary build that stops
    // there leaves its flag false.
    std::vector<Plugin> plugins{test::event_recorder_plugin(std::string(new_link_event), raised_),
                                init_single_instance_plugin(record_second_launch), later_plugin(later_started_)};
    // Appended last and left out when asked, to show that the callback does not depend on the
    // deep-link facility.
    if (with_deep_links) plugins.push_back(init_deep_link_plugin());
    return std::make_unique<test::TestApp>(test::AppOptions{
        .plugins = std::move(plugins),
        .args = std::move(args),
        .plugin_settings = link_schemes,
        .prepare =
            [&](testing::TestBackend& backend) {
              // The role is set in `prepare`, before the plugins run, because the single-instance
              // plugin reads it during the build.
              backend.set_instance_role(role);
              if (!failing.empty()) backend.fail(failing, "channel down");
            },
    });
  }

  // Shared pointers, so the plugin closures and the fixture see the same objects.
  std::shared_ptr<std::vector<std::string>> raised_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<bool> later_started_ = std::make_shared<bool>(false);
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverFolderAndAllArgumentsThenExitsZero) {
  auto second = build(InstanceRole::Secondary, {prog, link, "--extra"});
  ASSERT_TRUE(second->handle()) << second->build_error();
  // Exactly one hand-over message, whatever the number of arguments.
  ASSERT_THAT(second->backend().sent_to_primary(), ::testing::SizeIs(1));
  auto handed = decode_second_launch(second->backend().sent_to_primary()[0]);
  ASSERT_TRUE(handed);
  EXPECT_THAT(handed->args, ElementsAre(prog, link, "--extra"));
  // The working folder handed over is the launching process's current directory, not a folder
  // taken from the arguments.
  EXPECT_EQ(handed->working_folder, std::filesystem::current_path().string());

  EXPECT_EQ(second->backend().exit_code(), 0);
  // The Secondary's build stopped at the single-instance plugin, so the plugin after it never ran.
  EXPECT_FALSE(*later_started_);
  EXPECT_EQ(second->app().run(), 0);
  EXPECT_THAT(second->backend().requests("create_window"), IsEmpty());
  // The Secondary still asks to claim the instance, and that is how it learns its role.
  EXPECT_EQ(second->backend().requests("claim_single_instance")[0].detail, "com.tarnwelldata.zun");
}

TEST_F(SingleInstanceTest, HandOverThatCannotBeSentFailsTheBuild) {
  auto second = build(InstanceRole::Secondary, {prog, link}, true, "send_to_primary");
  EXPECT_FALSE(second->handle());
  EXPECT_EQ(second->build_error(), "channel down");
  // The failed send stops the build before any later plugin starts.
  EXPECT_FALSE(*later_started_);
}

TEST_F(SingleInstanceTest, ClaimFailureFailsTheBuild) {
  auto first = build(InstanceRole::Primary, {prog}, true, "claim_single_instance");
  EXPECT_FALSE(first->handle());
  EXPECT_EQ(first->build_error(), "channel down");
}

TEST_F(SingleInstanceTest, RunningInstanceForwardsALinkThenCallsTheCallback) {
  auto first = build(InstanceRole::Primary, {prog});
  ASSERT_TRUE(first->handle()) << first->build_error();
  // In the Primary, the build goes on past the single-instance plugin.
  EXPECT_TRUE(*later_started_);
  first->start();

  first->backend().deliver_to_primary(*encode_second_launch({{prog, link}, "/home/u"}));
  // The event payload is a JSON array that holds the one link.
  EXPECT_THAT(*raised_, ElementsAre(Json::array({link}).dump()));
  ASSERT_EQ(callback_calls.size(), 1u);
  EXPECT_THAT(callback_calls[0].args, ElementsAre(prog, link));
  EXPECT_EQ(callback_calls[0].working_folder, "/home/u");
  // The hand-over itself neither shows nor brings the window forward.
  EXPECT_THAT(first->kinds(), IsEmpty());
}

TEST_F(SingleInstanceTest, ArgumentsThatAreNotOneLinkReachOnlyTheCallback) {
  auto first = build(InstanceRole::Primary, {prog});
  // No link, two links, and an argument that is not a link: none of them is exactly one link.
  for (std::vector<std::string> args : {std::vector<std::string>{prog}, {prog, link, link}, {prog, "--help"}})
    first->backend().deliver_to_primary(*encode_second_launch({args, "/"}));
  EXPECT_THAT(*raised_, IsEmpty());
  EXPECT_EQ(callback_calls.size(), 3u);
}

TEST_F(SingleInstanceTest, WithoutTheDeepLinkFacilityTheCallbackStillRuns) {
  auto first = build(InstanceRole::Primary, {prog}, /*with_deep_links=*/false);
  first->backend().deliver_to_primary(*encode_second_launch({{prog, link}, "/"}));
  EXPECT_THAT(*raised_, IsEmpty());
  EXPECT_EQ(callback_calls.size(), 1u);
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDroppedWithoutHarm) {
  auto first = build(InstanceRole::Primary, {prog});
  const std::string valid = *encode_second_launch({{prog, link}, "/w"});
  // Each message breaks one rule: not JSON, the wrong top-level type, a missing or extra key,
  // wrong value types, trailing data, bytes that are not UTF-8, an embedded NUL, very deep
  // nesting, or a valid message padded past the size bound.
  std::vector<std::string> messages = {
      "",
      "garbage",
      "null",
      R"([{"cwd":"/","args":[]}])",
      R"({"cwd":"/"})",
      R"({"args":["a"]})",
      R"({"cwd":1,"args":["a"]})",
      R"({"cwd":"/","args":"a"})",
      R"({"cwd":"/","args":["a",1]})",
      R"({"cwd":"/","args":[["a"]]})",
      R"({"cwd":"/","args":["a"],"more":1})",
      R"({"cwd":"/","args":["a"]} {})",
      std::string(R"({"cwd":"/","args":["a)") + "\xff\xfe" + R"("]})",
      std::string(R"({"cwd":"/","args":["a)") + '\0' + R"("]})",
      std::string(200000, '['),
      valid + std::string(max_second_launch_message_bytes, ' '),
  };
  // Every truncation of a valid message, as a channel cut short delivers it.
  for (std::size_t length = 0; length < valid.size(); ++length) messages.push_back(valid.substr(0, length));

  for (const std::string& message : messages) {
    // Only the first 80 bytes are printed, so the long inputs do not flood a failure report.
    EXPECT_FALSE(decode_second_launch(message)) << message.substr(0, 80);
    first->backend().deliver_to_primary(message);
  }
  EXPECT_THAT(*raised_, IsEmpty());
  EXPECT_THAT(callback_calls, IsEmpty());
}

TEST_F(SingleInstanceTest, MessageSizeIsBoundOnBothSides) {
  const std::string empty_message = *encode_second_launch({{""}, ""});
  // `room` is how many bytes one argument can add before the bound; each 'a' adds one byte to the
  // encoded text, so `room` of them reach the bound exactly and one more goes over it.
  const std::size_t room = max_second_launch_message_bytes - empty_message.size();
  auto at_bound = encode_second_launch({{std::string(room, 'a')}, ""});
  ASSERT_TRUE(at_bound);
  EXPECT_EQ(at_bound->size(), max_second_launch_message_bytes);
  EXPECT_TRUE(decode_second_launch(*at_bound));
  EXPECT_FALSE(encode_second_launch({{std::string(room + 1, 'a')}, ""}));
}

TEST_F(SingleInstanceTest, ArgumentBytesThatAreNotUtf8TravelAsReplacementCharacters) {
  // The invalid bytes are replaced while encoding, so the decoded text shows the replacement
  // character's three UTF-8 bytes where each invalid byte was.
  auto message = encode_second_launch({{prog, "zun://open?path=/a\xff"}, "/w\xfe"});
  ASSERT_TRUE(message);
  auto decoded = decode_second_launch(*message);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->args[1], "zun://open?path=/a\xef\xbf\xbd");
  EXPECT_EQ(decoded->working_folder, "/w\xef\xbf\xbd");
}

}  // namespace
}  // namespace zun::host
