#include "config/app_context.h"

#include <cstdlib>

#include "config/grants.h"
#include "config/offline_assets.h"
#include "config/settings.h"

namespace zun::config {
namespace {

host::WindowSettings main_window_settings() {
  host::WindowSettings window;
  window.label = std::string(main_window_label);
  window.url = start_page_url();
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

host::Json updater_settings() {
  return host::Json{{"endpoints", host::Json::array({update_endpoint()})},
                    {"pubkey", std::string(update_public_key)},
                    {"windows", {{"installMode", "passive"}}}};
}

}  // namespace

AssetTable built_in_pages() { return AssetTable{offline_assets(), script_hashes()}; }

std::optional<host::RgbaImage> load_app_icon(const host::Backend& backend) {
  int width = backend.system_icon_width();
  int height = backend.system_icon_height();
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  return backend.load_icon_resource(width, height);
}

host::AppContext build_app_context(const host::Backend& backend, AssetTable assets) {
  host::AppContext context;
  host::BuiltInConfig& config = context.config;
  config.product_name = std::string(product_name);
  config.version = std::string(version_text);
  config.app_identifier = std::string(app_identifier);
  config.windows.push_back(main_window_settings());
  config.security.capabilities = {"main", "desktop-state", "desktop-offline"};
  config.security.permissions = {"allow-desktop-retry", "allow-desktop-state"};
  config.build.built_in_pages = "offline";
  config.build.development_address = std::string(service_origin) + "/";
  config.build.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                               "icons/icon.ico"};
  config.plugins = host::Json::object();
  config.plugins["deep-link"] = {{"desktop", {{"schemes", {sign_in_link_scheme, app_link_scheme}}}}};
  config.plugins["updater"] = updater_settings();

  context.assets = std::make_shared<host::AssetProvider>(std::move(assets.assets), std::move(assets.script_hashes));
  context.default_window_icon = load_app_icon(backend);

  auto version = host::parse_semantic_version(version_text);
  if (!version) std::abort();  // a fixed text: cannot fail in a correct build
  context.product = host::ProductInfo{std::string(product_name), *version, "Tarnwell Data",
                                      "Tarnwell Data Zun desktop shell", "tnw-zun-desktop"};
  context.authority = build_command_authority_for_app();
  return context;
}

host::AppContext app_context_thread_body(const host::Backend& backend, AssetTable assets) {
  return build_app_context(backend, std::move(assets));
}

}  // namespace zun::config
