/*
 * Assembles everything the host needs to start from compiled-in constants and the given texts: the
 * built-in configuration (one main window, capabilities, permissions, deep-link schemes, updater
 * endpoint and key), the page assets, the default window icon, the product information and the
 * command authority. build_app_context fills the configuration first, then parses the version and
 * builds the authority. If either fails, its error is returned and the partly filled context is
 * dropped. app_context_thread_body only forwards its arguments, moving the asset table along.
 */
#include "config/app_context.h"

#include "config/grants.h"
#include "config/offline_assets.h"
#include "config/settings.h"

namespace zun::config {
namespace {

host::WindowSettings main_window_settings(std::string_view service_origin) {
  host::WindowSettings window;
  window.label = std::string(main_window_label);
  // The start page comes from the service origin handed in, so a test's origin reaches the window
  // as well.
  window.url = start_page_url(service_origin);
  window.title = std::string(product_name);
  window.width = 1280;
  window.height = 860;
  window.min_width = 960;
  window.min_height = 640;
  window.centered = true;
  window.background = host::Rgba{255, 255, 255, 255};
  window.zoom_hotkeys = true;
  window.devtools = false;
  return window;
}

// Exactly one update endpoint, derived from the same origin, and Windows installs run in passive
// mode.
host::Json updater_settings(std::string_view service_origin) {
  return host::Json{{"endpoints", host::Json::array({update_endpoint(service_origin)})},
                    {"pubkey", std::string(update_public_key)},
                    {"windows", {{"installMode", "passive"}}}};
}

}  // namespace

AssetTable built_in_pages() { return AssetTable{offline_assets(), script_hashes()}; }

std::optional<host::RgbaImage> load_app_icon(const host::Backend& backend) {
  int width = backend.system_icon_width();
  int height = backend.system_icon_height();
  // Each side falls back on its own, so a backend reporting 0 by 48 loads a 32 by 48 icon.
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  return backend.load_icon_resource(width, height);
}

host::Result<host::AppContext> build_app_context(const host::Backend& backend, AssetTable assets,
                                                const BuiltInTexts& texts) {
  host::AppContext context;
  host::BuiltInConfig& config = context.config;
  config.product_name = std::string(product_name);
  config.version = std::string(texts.version);
  config.app_identifier = std::string(app_identifier);
  config.windows.push_back(main_window_settings(texts.service_origin));
  // The same three names, in the same order, as capability_identifiers in grants.h.
  config.security.capabilities = {"main", "desktop-state", "desktop-offline"};
  config.security.permissions = {"allow-desktop-retry", "allow-desktop-state"};
  config.build.built_in_pages = "offline";
  // The origin with a slash appended: an origin o becomes "o/".
  config.build.development_address = std::string(texts.service_origin) + "/";
  config.build.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                               "icons/icon.ico"};
  config.plugins = host::Json::object();
  config.plugins["deep-link"] = {{"desktop", {{"schemes", {sign_in_link_scheme, app_link_scheme}}}}};
  config.plugins["updater"] = updater_settings(texts.service_origin);

  // The table was taken by value, so its vectors can be moved into the provider without copying.
  context.assets = std::make_shared<host::AssetProvider>(std::move(assets.assets), std::move(assets.script_hashes));
  context.default_window_icon = load_app_icon(backend);

  // Parsed only after the configuration is filled; the error quotes the text as given, so a test
  // can see which text broke the start.
  auto version = host::parse_semantic_version(texts.version);
  if (!version) return host::fail("the built-in version \"" + std::string(texts.version) + "\" is no semantic version");
  context.product = host::ProductInfo{std::string(product_name), *version, "Tarnwell Data",
                                      "Tarnwell Data Zun desktop shell", "tnw-zun-desktop"};
  auto authority = build_command_authority_for_app(texts.service_origin, texts.apex_origin);
  // The authority's error passes through unchanged and names the origin that did not parse.
  if (!authority) return authority.error();
  context.authority = std::move(authority).value();
  return context;
}

host::Result<host::AppContext> app_context_thread_body(const host::Backend& backend, AssetTable assets,
                                                       const BuiltInTexts& texts) {
  return build_app_context(backend, std::move(assets), texts);
}

}  // namespace zun::config
