/*
 * Checks the application context built from the program's settings on the test backend: the
 * product identity, the single main window, the deep-link and updater plugin settings, the icon
 * sizing, and the errors raised by built-in texts that do not parse. build_app_context takes the
 * backend, a second argument and, optionally, the built-in texts. load_app_icon reads the icon
 * metrics and the icon resource that the backend was given.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "host/backends/testing/test_backend.h"

namespace zun::config {
namespace {

TEST(AppContextTest, CarriesTheProductIdentityAndTheMainWindow) {
  host::testing::TestBackend backend;
  host::AppContext context = build_app_context(backend, {}).value();
  EXPECT_EQ(context.config.product_name, "Tarnwell Zun");
  EXPECT_EQ(context.config.version, "0.1.7");
  EXPECT_EQ(context.config.app_identifier, "com.tarnwelldata.zun");
  EXPECT_EQ(context.product.version, (host::SemanticVersion{0, 1, 7, ""}));
  EXPECT_EQ(context.product.authors, "Tarnwell Data");
  EXPECT_EQ(context.product.description, "Tarnwell Data Zun desktop shell");
  EXPECT_EQ(context.product.package_name, "tnw-zun-desktop");

  ASSERT_EQ(context.config.windows.size(), 1u);
  const host::WindowSettings& main = context.config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, std::string(service_origin) + "/desktop");
  EXPECT_EQ(main.title, "Tarnwell Zun");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1280, 860));
  EXPECT_EQ(std::pair(main.min_width, main.min_height), std::pair(960, 640));
  EXPECT_TRUE(main.centered);
  EXPECT_EQ(main.background, (host::Rgba{255, 255, 255, 255}));
  EXPECT_TRUE(main.zoom_hotkeys);
  EXPECT_FALSE(main.devtools);
}

TEST(AppContextTest, PluginSettingsNameTheSchemesAndOneUpdateEndpoint) {
  host::testing::TestBackend backend;
  host::AppContext context = build_app_context(backend, {}).value();
  EXPECT_EQ(context.config.plugins.size(), 2u);
  // Compared as dumped text, so the key order and the array order are part of the check.
  EXPECT_EQ(context.config.plugins["deep-link"].dump(), R"({"desktop":{"schemes":["tnwzun","zun"]}})");
  const host::Json& updater = context.config.plugins["updater"];
  EXPECT_EQ(updater["endpoints"], host::Json::array({std::string(service_origin) + "/api/desktop/updates/stable"}));
  EXPECT_EQ(updater["windows"].dump(), R"({"installMode":"passive"})");
  EXPECT_EQ(updater["pubkey"], std::string(update_public_key));
  EXPECT_EQ(context.config.security.capabilities, (std::vector<std::string>{"main", "desktop-state", "desktop-offline"}));
  EXPECT_EQ(context.config.build.bundle_icons.front(), "icons/32x32.png");
}

TEST(AppContextTest, IconSizeFallsBackTo32ForNonPositiveMetrics) {
  struct Case {
    int width, height;
    uint32_t want_width, want_height;
  };
  // Each metric falls back on its own, so {-5, 48} gives 32×48 and {64, -1} gives 64×32. The
  // reported size follows the metrics, not the 1×1 resource.
  for (Case c : {Case{0, 0, 32, 32}, Case{-5, 48, 32, 48}, Case{64, -1, 64, 32}, Case{16, 16, 16, 16}}) {
    host::testing::TestBackend backend;
    backend.set_icon_metrics(c.width, c.height);
    backend.set_icon_resource(host::RgbaImage{1, 1, {1, 2, 3, 4}});
    auto icon = load_app_icon(backend);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, c.want_width);
    EXPECT_EQ(icon->height, c.want_height);
  }
}

TEST(AppContextTest, MissingIconLeavesNoDefaultIcon) {
  host::testing::TestBackend backend;
  // Without a resource the build still succeeds, but default_window_icon stays empty.
  backend.set_icon_resource(std::nullopt);
  EXPECT_FALSE(build_app_context(backend, {}).value().default_window_icon);
}

// Each text is parsed while the record is built; one that does not parse is an
// error that names it, and no record comes out.
TEST(AppContextTest, ATextThatDoesNotParseFailsTheBuildAndIsNamed) {
  host::testing::TestBackend backend;
  struct Case {
    BuiltInTexts texts;
    std::string error;
  };
  // Each case overrides a single text through a designated initialiser and leaves the others at
  // their defaults, so the error comes from that one text.
  for (const Case& c : std::vector<Case>{
           {{.version = "0.1"}, "the built-in version \"0.1\" is no semantic version"},
           {{.version = "v0.1.7"}, "the built-in version \"v0.1.7\" is no semantic version"},
           {{.service_origin = "app.lumeno.example"}, "the built-in origin \"app.lumeno.example\" is no origin pattern"},
           {{.apex_origin = "https://"}, "the built-in origin \"https://\" is no origin pattern"}}) {
    auto built = build_app_context(backend, {}, c.texts);
    ASSERT_FALSE(built.ok()) << c.error;
    EXPECT_EQ(built.error().text, c.error);
  }
}

TEST(AppContextTest, TestBackendServesBuiltInPagesOnTheProgramsLocalOrigin) {
  host::testing::TestBackend backend;
  // The backend's local origin must equal the program's, so that the offline page URL resolves on
  // it.
  EXPECT_EQ(backend.local_page_origin(), local_page_origin);
  EXPECT_EQ(offline_page_url(), "zun-local://localhost/index.html");
}

}  // namespace
}  // namespace zun::config

#include "host/facilities/updater/minisign.h"

namespace zun::config {
namespace {

TEST(AppContextTest, UpdateKeyHasTheMinisignPublicKeyForm) {
  // 152 base64 characters decode to 152 / 4 × 3 = 114 bytes, which the key parser must then
  // accept.
  EXPECT_EQ(update_public_key.size(), 152u);
  auto text = host::decode_base64(update_public_key);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 114u);
  EXPECT_TRUE(host::parse_minisign_public_key(update_public_key));
}

}  // namespace
}  // namespace zun::config
