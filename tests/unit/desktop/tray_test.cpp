#include "desktop/tray.h"

#include <gtest/gtest.h>

#include "desktop/commands.h"
#include "desktop/connection.h"
#include "desktop/desktop_shell.h"
#include "desktop_test_app.h"

namespace zun::desktop {
namespace {

using host::testing::Request;
using test::DesktopTestApp;

std::vector<std::string> kinds(const std::vector<Request>& requests) {
  std::vector<std::string> out;
  for (const Request& request : requests) out.push_back(request.kind);
  return out;
}

// ---- the badge ----

struct Pixel {
  int x, y;
  bool red;
};

TEST(UnreadBadge, IsARedDiscOfRadiusSevenAroundTheCentre) {
  std::vector<uint8_t> badge = unread_badge();
  ASSERT_EQ(badge.size(), 1024u);
  auto at = [&](int x, int y) {
    std::size_t i = (static_cast<std::size_t>(y) * 16 + static_cast<std::size_t>(x)) * 4;
    return std::vector<uint8_t>(badge.begin() + static_cast<long>(i), badge.begin() + static_cast<long>(i) + 4);
  };
  const std::vector<uint8_t> red = {184, 32, 37, 255}, clear = {0, 0, 0, 0};
  for (Pixel p : std::vector<Pixel>{{8, 8, true},   {2, 8, true},   {14, 8, true},  {8, 2, true},
                                    {8, 14, true},  {4, 3, true},   {1, 8, false},  {15, 8, false},
                                    {8, 1, false},  {8, 15, false}, {3, 3, false}}) {
    EXPECT_EQ(at(p.x, p.y), p.red ? red : clear) << p.x << "," << p.y;
  }
  int red_pixels = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (at(x, y) == red) {
        ++red_pixels;
      } else {
        EXPECT_EQ(at(x, y), clear) << x << "," << y;
      }
      bool edge = x < 2 || x == 15 || y < 2 || y == 15;
      EXPECT_TRUE(!edge || at(x, y) == clear) << x << "," << y;
    }
  }
  EXPECT_EQ(red_pixels, 145);
}

// ---- desktop_unread ----

class Unread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.app().build_tray_icon(tray_icon_spec(t.app()), on_tray_menu_event).ok());
    t.backend().clear_requests();
  }
  host::Status unread(uint32_t count) { return desktop_unread(t.main_window(), t.app(), count); }
  std::optional<std::string> last_tooltip() {
    auto tips = t.backend().requests("set_tray_tooltip");
    if (tips.empty()) return std::nullopt;
    EXPECT_EQ(tips.back().target, "zun");
    return tips.back().detail;
  }
  std::optional<host::RgbaImage> overlay() { return t.backend().overlay("main"); }
  static host::RgbaImage disc() { return host::RgbaImage{16, 16, unread_badge()}; }

  DesktopTestApp t;
};

TEST_F(Unread, CountsShowCappedInTheTooltipAndAsTheDisc) {
  struct Case {
    uint32_t count;
    std::string tooltip;
    std::string launcher_count;
  };
  for (const Case& c : std::vector<Case>{{1, "Lumeno: 1 unread", "1"},
                                         {1234, "Lumeno: 1234 unread", "1234"},
                                         {9999, "Lumeno: 9999 unread", "9999"},
                                         {10000, "Lumeno: 9999 unread", "9999"},
                                         {4294967295u, "Lumeno: 9999 unread", "9999"},
                                         {0, "Lumeno", "0"}}) {
    SCOPED_TRACE(c.count);
    ASSERT_TRUE(unread(c.count).ok());
    EXPECT_EQ(last_tooltip(), c.tooltip);
    EXPECT_EQ(overlay(), c.count == 0 ? std::nullopt : std::optional(disc()));
    ASSERT_EQ(t.backend().requests("set_taskbar_overlay").size(), 1u);
    EXPECT_EQ(t.backend().requests("set_taskbar_overlay")[0].target, "main");
    EXPECT_EQ(t.backend().requests("set_launcher_count"),
              (std::vector<Request>{{"set_launcher_count", "", c.launcher_count}}));
    t.backend().clear_requests();
  }
}

TEST(UnreadWithoutTray, StillSetsTheOverlayAndAnswersNull) {
  DesktopTestApp t;
  ASSERT_TRUE(desktop_unread(t.main_window(), t.app(), 3).ok());
  EXPECT_TRUE(t.backend().requests("set_tray_tooltip").empty());
  EXPECT_EQ(t.backend().overlay("main"), (host::RgbaImage{16, 16, unread_badge()}));
  EXPECT_EQ(t.backend().requests("set_launcher_count").size(), 1u);
}

TEST_F(Unread, FailedTooltipKeepsTheOverlayAsItWas) {
  for (uint32_t before : {5u, 0u}) {
    for (uint32_t count : {0u, 7u}) {
      SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(count));
      t.backend().clear_failures();
      ASSERT_TRUE(unread(before).ok());
      auto previous = overlay();
      t.backend().clear_requests();
      t.backend().fail("set_tray_tooltip");
      auto answer = unread(count);
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().text, "tray unavailable");
      EXPECT_TRUE(t.backend().requests("set_taskbar_overlay").empty());
      EXPECT_TRUE(t.backend().requests("set_launcher_count").empty());
      EXPECT_EQ(overlay(), previous);
    }
  }
}

TEST_F(Unread, FromAnotherThreadWaitsForTheTooltipOutcome) {
  auto answer = test::off_ui_thread(t.backend(), [&] { return unread(2); });
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(last_tooltip(), "Lumeno: 2 unread");
  EXPECT_EQ(overlay(), disc());
  EXPECT_EQ(t.backend().requests("set_launcher_count"), (std::vector<Request>{{"set_launcher_count", "", "2"}}));
}

TEST_F(Unread, UntrustedCallerChangesNothing) {
  ASSERT_TRUE(unread(4).ok());
  t.backend().clear_requests();
  struct Case {
    std::string label;
    std::optional<std::string> url;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{{"main", std::nullopt, "unavailable"},
                                         {"main", "https://lumeno.example/desktop", "untrusted origin"},
                                         {"main", "http://app.lumeno.example/desktop", "untrusted origin"},
                                         {"other", std::string(config::service_origin) + "/", "untrusted origin"}}) {
    SCOPED_TRACE(c.label + " " + c.url.value_or("(none)"));
    t.backend().set_current_url(c.label, c.url);
    auto answer = desktop_unread(host::Window(t.handle(), c.label), t.app(), 0);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, c.error);
    EXPECT_TRUE(t.backend().requests("set_tray_tooltip").empty());
    EXPECT_TRUE(t.backend().requests("set_taskbar_overlay").empty());
    EXPECT_TRUE(t.backend().requests("set_launcher_count").empty());
    EXPECT_EQ(overlay(), disc());
  }
}

// ---- the tray menu and the main window ----

TEST(TrayMenu, OtherIdsDoNothing) {
  DesktopTestApp t;
  for (const std::string& id : std::vector<std::string>{"Open", "OPEN", "open ", "opened", "openx", "Quit", "quit ", "", std::string("open\0", 5)}) {
    on_tray_menu_event(t.app(), id);
  }
  EXPECT_TRUE(t.backend().requests().empty());
  EXPECT_EQ(t.backend().exit_code(), std::nullopt);
}

TEST(TrayMenu, OpenTriesShowRestoreAndFocusWhateverFails) {
  for (std::string failing : {"", "show_window", "unminimize_window", "focus_window"}) {
    SCOPED_TRACE(failing);
    DesktopTestApp t;
    if (!failing.empty()) t.backend().fail(failing);
    on_tray_menu_event(t.app(), "open");
    EXPECT_EQ(kinds(t.backend().requests()),
              (std::vector<std::string>{"show_window", "unminimize_window", "focus_window"}));
    for (const Request& request : t.backend().requests()) EXPECT_EQ(request.target, "main");
  }
}

TEST(TrayMenu, AfterTheWindowIsGoneOpenDoesNothingAndQuitStillExits) {
  DesktopTestApp t;
  t.backend().events().on_window_event("main", {host::WindowEventKind::Destroyed});
  on_tray_menu_event(t.app(), "open");
  EXPECT_TRUE(t.backend().requests().empty());
  on_tray_menu_event(t.app(), "quit");
  EXPECT_EQ(t.backend().exit_code(), 0);
}

TEST(MainWindowEvents, OnlyDestructionEndsTheApplication) {
  DesktopTestApp t;
  using K = host::WindowEventKind;
  for (K kind : {K::CloseRequested, K::Focused, K::Blurred, K::Resized, K::Moved}) on_main_window_event(t.app(), {kind});
  EXPECT_EQ(t.backend().exit_code(), std::nullopt);
  on_main_window_event(t.app(), {K::Destroyed});
  EXPECT_EQ(t.backend().exit_code(), 0);
}

// ---- set-up ----

uint64_t attempts(host::App& app) { return app.state().lookup<ConnectionState>()->attempt.load(); }

TEST(DesktopSetup, BuildsMenuAndTrayThenWatchesTheMainWindow) {
  auto context = test::desktop_context();
  context.default_window_icon = host::RgbaImage{1, 1, {1, 2, 3, 4}};
  DesktopTestApp t(context);
  ASSERT_TRUE(setup_desktop_shell(t.app()).ok());
  EXPECT_EQ(attempts(t.app()), 1u);
  EXPECT_EQ(t.backend().requests(),
            (std::vector<Request>{{"create_menu_item", "open", "Open Lumeno"},
                                  {"create_menu_item", "quit", "Quit Lumeno"},
                                  {"create_menu", "", "open,quit"},
                                  {"create_tray_icon", "zun", "Lumeno +image"}}));
  EXPECT_TRUE(t.app().has_tray_icon("zun"));
  // The tray's menu reaches on_tray_menu_event; the window's destruction ends the run.
  t.backend().events().on_tray_menu("zun", "open");
  EXPECT_EQ(t.backend().requests("focus_window").size(), 1u);
  t.backend().events().on_window_event("main", {host::WindowEventKind::CloseRequested});
  EXPECT_EQ(t.backend().exit_code(), std::nullopt);
  t.backend().events().on_window_event("main", {host::WindowEventKind::Destroyed});
  EXPECT_EQ(t.backend().exit_code(), 0);
}

TEST(DesktopSetup, WithoutAnIconOrAMainWindowStillSucceeds) {
  DesktopTestApp t(test::desktop_context(/*with_main_window=*/false));
  ASSERT_TRUE(setup_desktop_shell(t.app()).ok());
  EXPECT_TRUE(t.app().has_tray_icon("zun"));
  EXPECT_EQ(t.backend().requests("create_tray_icon")[0].detail, "Lumeno");
  t.backend().events().on_window_event("main", {host::WindowEventKind::Destroyed});
  EXPECT_EQ(t.backend().exit_code(), std::nullopt);
}

TEST(DesktopSetup, AFailingStepEndsItAfterAttemptOneHasBegun) {
  for (std::string failing : {"create_menu_item", "create_menu", "create_tray_icon"}) {
    SCOPED_TRACE(failing);
    DesktopTestApp t;
    t.backend().fail(failing, "host says no");
    auto done = setup_desktop_shell(t.app());
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().text, "host says no");
    EXPECT_EQ(attempts(t.app()), 1u);
    EXPECT_FALSE(t.app().has_tray_icon("zun"));
    EXPECT_EQ(t.backend().requests(failing).size(), 1u);  // nothing after the failure is tried
  }
}

}  // namespace
}  // namespace zun::desktop
