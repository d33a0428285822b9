// The one reader of JSON from outside: nesting up to max_json_depth levels is
// read, anything deeper is refused whole, however deep.
#include "host/core/json.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::host {
namespace {

// Builds levels nested empty arrays; for example, arrays(3) gives [[[]]].
std::string arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
// Wraps the value 1 in `levels` objects, each keyed a; for example, objects(2) gives
// {"a":{"a":1}}.
std::string objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(levels, '}');
}

// Each case states whether parse_json must read the text. A text that is read must also dump the
// same as Json::parse, so the bounded reader alters no value it keeps.
TEST(ParseJson, ReadsUpToTheDepthBoundAndRefusesDeeperTexts) {
  const std::size_t bound = max_json_depth;
  struct Case {
    const char* what;
    std::string text;
    bool read;
  };
  // The mixed case puts bound - 1 arrays inside one object, reaching the bound. One over-deep
  // member refuses the whole object despite its shallow siblings.
  const Case cases[] = {
      {"arrays at the bound", arrays(bound), true},
      {"objects at the bound", objects(bound), true},
      {"mixed at the bound", R"({"list":)" + arrays(bound - 1) + "}", true},
      {"arrays one past", arrays(bound + 1), false},
      {"objects one past", objects(bound + 1), false},
      {"one deep member beside shallow ones", R"({"ok":[1,2],"deep":)" + arrays(bound) + R"(,"more":3})", false},
      {"200,000 levels", arrays(200000), false},
      {"not JSON", "{\"a\":", false},
      {"a second value", "[] []", false},
      {"a call's arguments", R"({"count":3,"tags":["a"]})", true},
      {"as long as the bound", arrays(bound / 2), true},
      {"short and broken", "[[[[", false},
      {"a NUL after a value", std::string("{\"a\":1}\0{}", 10), false},
      {"a NUL inside a string", std::string("[\"a\0b\"]", 7), false},
  };
  // ASSERT_EQ ends the test at the first wrong verdict, so the dump comparison only runs when both
  // sides agree the text is read.
  for (const Case& c : cases) {
    auto parsed = parse_json(c.text);
    ASSERT_EQ(parsed.has_value(), c.read) << c.what;
    if (parsed) {
      EXPECT_EQ(parsed->dump(), Json::parse(c.text).dump()) << c.what;
    }
  }
}

}  // namespace
}  // namespace zun::host
