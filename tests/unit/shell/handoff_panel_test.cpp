/*
 * Tests the text pieces of the sign-in hand-off panel. write_json_string writes UTF-8 text as a
 * JSON string literal, or gives nullopt for bytes that are not UTF-8. handoff_panel_script gives
 * fixed script text with the service origin filled in as JSON, ending in an open call.
 * handoff_panel_call appends the JSON-written URL and ");" to that text.
 */
#include "shell/handoff_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using zun::shell::handoff_panel_call;
using zun::shell::handoff_panel_script;
using zun::shell::write_json_string;

TEST(WriteJsonString, EscapesExactlyTheJsonSpecials) {
  using namespace std::string_view_literals;
  // The NUL case needs the sv suffix; a plain literal would end at the NUL and give an empty view.
  const std::array<std::pair<std::string_view, std::string_view>, 14> cases{{
      {"", R"("")"},
      {"https://app.lumeno.example/a?b=c", R"("https://app.lumeno.example/a?b=c")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\x00"sv, R"("\u0000")"},
      {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"\x0e\x1a", R"("\u000e\u001a")"},
      {" ~\x7f", "\" ~\x7f\""},  // U+007F and everything from space up stays
      {"/", R"("/")"},  // no escaping of "/"
      {"</script>", R"("</script>")"},
      {"\u2028\u2029", "\"\u2028\u2029\""},
      {"연결 \u2026", "\"연결 \u2026\""},
      {"\U0001F600", "\"\U0001F600\""},
  }};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(write_json_string(text), std::string(expected)) << text;
  }
}

// Each string breaks UTF-8 in a different way. Any such byte makes the whole result nullopt, never
// a partly written string.
TEST(WriteJsonString, RefusesBytesThatAreNotUtf8) {
  for (std::string_view bad : {"\xff", "a\x80", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_EQ(write_json_string(bad), std::nullopt) << testing::PrintToString(std::string(bad));
  }
}

TEST(HandoffPanelScript, IsTheParenthesisedFunctionThenALineFeedAndOpenParen) {
  const std::string script = handoff_panel_script("https://app.lumeno.example");
  EXPECT_TRUE(script.starts_with("(function (handoffUrl) {")) << script.substr(0, 40);
  EXPECT_TRUE(script.ends_with("})\n("));
  EXPECT_NE(script.find("const serviceOrigin = \"https://app.lumeno.example\";"), std::string::npos);
  EXPECT_EQ(script.find("@ZUN_SERVICE_ORIGIN@"), std::string::npos);
  EXPECT_NE(script.find("Signing in\\u2026"), std::string::npos);
}

// The origin goes through JSON escaping, so a quote in it becomes \".
TEST(HandoffPanelScript, OriginIsWrittenAsJson) {
  const std::string script = handoff_panel_script(R"(https://a"b)");
  EXPECT_NE(script.find(R"(const serviceOrigin = "https://a\"b";)"), std::string::npos);
}

// The call is the fixed script, then the JSON string with its backslash doubled, then ");", so its
// last line is "(" plus the string plus ");".
TEST(HandoffPanelCall, IsFixedTextJsonStringAndCloseWithNothingBetween) {
  const std::string url = R"(https://app.lumeno.example/api/auth/signin?next=a\b)";
  const auto call = handoff_panel_call("https://app.lumeno.example", url);
  ASSERT_TRUE(call.has_value());
  const std::string fixed = handoff_panel_script("https://app.lumeno.example");
  EXPECT_EQ(*call, fixed + R"("https://app.lumeno.example/api/auth/signin?next=a\\b");)");
  const std::string last_line = call->substr(call->rfind('\n') + 1);
  EXPECT_EQ(last_line, R"(("https://app.lumeno.example/api/auth/signin?next=a\\b");)");
}

// A URL that is not valid UTF-8 yields no call at all.
TEST(HandoffPanelCall, GivesNothingWhenTheUrlCannotBeWritten) {
  EXPECT_EQ(handoff_panel_call("https://app.lumeno.example", "https://x/\xff"), std::nullopt);
}

}  // namespace
