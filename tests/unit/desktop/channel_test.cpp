/*
 * Tests desktop_channel, which reports the update channel compiled into the updater plugin config
 * and an optional override read from an environment variable, or else an error text. Each table
 * case builds a fresh test app with its own plugins config, sets or unsets the variable through a
 * scoped guard, calls desktop_channel and compares the JSON text or error text. The cases fix the
 * order of checks: a malformed updater block or endpoint list fails before the variable is looked
 * at. The later tests show that the variable is read again at each call and that the caller guard
 * runs before any config check.
 */
#include "desktop/channel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/commands.h"
#include "desktop_test_app.h"

namespace zun::desktop {
namespace {

// Sets or unsets the variable for one test and puts back what was there.
class ChannelVariable {
 public:
  // Reads the current value before overwriting it, so the destructor can put it back.
  explicit ChannelVariable(std::optional<std::string> value) {
    // getenv gives null when the variable is unset; saved_ then stays empty, so the destructor
    // unsets the variable instead of setting it to "", which is itself one of the invalid values
    // tested.
    if (const char* old = std::getenv(name())) saved_ = old;
    set(value);
  }
  // Runs when the guard leaves scope, including an early return from a failed ASSERT, so a case's
  // value never leaks into the next one.
  ~ChannelVariable() { set(saved_); }
  // Copying would give two guards the same saved value, and each would restore it on destruction.
  ChannelVariable(const ChannelVariable&) = delete;
  ChannelVariable& operator=(const ChannelVariable&) = delete;

 private:
  static const char* name() { return "LUMENO_DESKTOP_UPDATE_CHANNEL"; }
  // The overwrite flag 1 replaces any value already set; an empty optional means the variable is
  // removed.
  static void set(const std::optional<std::string>& value) {
    if (value) setenv(name(), value->c_str(), 1);
    else unsetenv(name());
  }
  std::optional<std::string> saved_;
};

// Both strings build approved endpoints: api ends in a slash, so api + "beta" gives origin +
// "/api/desktop/updates/beta".
const std::string origin(config::service_origin);
const std::string api = origin + "/api/desktop/updates/";

// Gives {"updater":{"endpoints":endpoints}}; passing a string instead of an array produces the
// "single string" case.
host::Json updater_with(host::Json endpoints) { return {{"updater", {{"endpoints", std::move(endpoints)}}}}; }

struct Case {
  std::string name;
  host::Json plugins;
  std::optional<std::string> variable;
  std::string answer;  // the report's JSON text, or the error text
};

// The plugins must be placed on the context before the app is built from it. The guard is created
// after the app and destroyed before it, so the variable is only changed around this one call.
std::string ask(const Case& c) {
  auto context = test::desktop_context();
  context.config.plugins = c.plugins;
  test::DesktopTestApp t(context);
  ChannelVariable variable(c.variable);
  auto report = desktop_channel(t.main_window(), t.app());
  // A success becomes its JSON text and a failure its error text, so each case compares against
  // one string.
  return report ? report.value().dump() : report.error().text;
}

TEST(DesktopChannel, AnswersInTheOrderOfItsTests) {
  // The default test context's plugins, whose endpoint compiles as "stable" in every case below.
  const host::Json built = test::desktop_context().config.plugins;
  const std::string invalid = "invalid distribution channel";
  const std::vector<Case> cases = {
      {"this build, unset", built, std::nullopt, R"({"compiled":"stable","override":null})"},
      {"this build, beta", built, "beta", R"({"compiled":"stable","override":"beta"})"},
      {"this build, internal", built, "internal", R"({"compiled":"stable","override":"internal"})"},
      {"this build, stable", built, "stable", R"({"compiled":"stable","override":"stable"})"},
      {"capital B", built, "Beta", invalid},
      {"blank before", built, " beta", invalid},
      {"blank after", built, "beta ", invalid},
      {"empty", built, "", invalid},
      {"not UTF-8", built, "\xff\xfe", invalid},
      {"internal feed", updater_with({api + "internal"}), std::nullopt, R"({"compiled":"internal","override":null})"},
      {"beta feed", updater_with({api + "beta"}), "internal", R"({"compiled":"beta","override":"internal"})"},
      {"downloads feed", updater_with({origin + "/downloads/desktop/updates/stable/latest.json"}), std::nullopt,
       R"({"compiled":"stable","override":null})"},
      {"downloads beta", updater_with({origin + "/downloads/desktop/updates/beta/latest.json"}), std::nullopt,
       "unapproved endpoint"},
      {"two valid entries", updater_with({api + "stable", api + "beta"}), std::nullopt, "unapproved endpoint"},
      {"no entry", updater_with(host::Json::array()), std::nullopt, "unapproved endpoint"},
      {"entry not a string", updater_with({42}), std::nullopt, "unapproved endpoint"},
      {"trailing slash", updater_with({api + "stable/"}), std::nullopt, "unapproved endpoint"},
      {"other case", updater_with({api + "Stable"}), std::nullopt, "unapproved endpoint"},
      {"query", updater_with({api + "stable?x=1"}), std::nullopt, "unapproved endpoint"},
      {"explicit port", updater_with({origin + ":443/api/desktop/updates/stable"}), std::nullopt,
       "unapproved endpoint"},
      {"other origin", updater_with({"https://lumeno.example/api/desktop/updates/stable"}), std::nullopt,
       "unapproved endpoint"},
      {"over http", updater_with({"http" + api.substr(5) + "stable"}), std::nullopt, "unapproved endpoint"},
      {"unapproved hides bad variable", updater_with({api + "nightly"}), "Beta", "unapproved endpoint"},
      {"single string", updater_with(api + "stable"), std::nullopt, "missing endpoint"},
      {"no updater", host::Json::object(), "Beta", "missing endpoint"},
      {"updater not an object", {{"updater", host::Json::array({1})}}, std::nullopt, "missing endpoint"},
      {"no endpoints key", {{"updater", {{"pubkey", "k"}}}}, std::nullopt, "missing endpoint"},
  };
  // Streaming the case name labels which row failed.
  for (const Case& c : cases) EXPECT_EQ(ask(c), c.answer) << c.name;
}

// The same app is asked twice under different variable values, so a value cached at start-up would
// fail the second check.
TEST(DesktopChannel, ReadsTheVariableAtEveryCall) {
  test::DesktopTestApp t;
  {
    // The inner block ends this guard and restores the variable before the unset guard below takes
    // over.
    ChannelVariable beta("beta");
    EXPECT_EQ(desktop_channel(t.main_window(), t.app()).value()["override"], "beta");
  }
  ChannelVariable unset(std::nullopt);
  EXPECT_TRUE(desktop_channel(t.main_window(), t.app()).value()["override"].is_null());
}

// Empty plugins would otherwise give "missing endpoint", so getting "untrusted origin" shows that
// the guard runs first.
TEST(DesktopChannel, UntrustedCallerGetsTheGuardsErrorFirst) {
  auto context = test::desktop_context();
  context.config.plugins = host::Json::object();
  test::DesktopTestApp t(context);
  // Puts the main window on an origin other than the service origin.
  t.backend().set_current_url("main", "https://lumeno.example/");
  auto report = desktop_channel(t.main_window(), t.app());
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().text, "untrusted origin");
}

}  // namespace
}  // namespace zun::desktop
