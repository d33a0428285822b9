#pragma once
// The read-only record the program hands to the host at start-up: identity,
// windows, grants, plugin settings, built-in pages and the default icon.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/asset_provider.h"
#include "host/core/capabilities.h"
#include "host/core/json.h"
#include "host/core/types.h"

namespace zun::host {

struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;  // pre-release, empty for none
  bool operator==(const SemanticVersion&) const = default;
};
// MAJOR.MINOR.PATCH[-pre-release][+build] by the Semantic Versioning 2.0.0
// grammar; the build metadata is checked and then dropped.
[[nodiscard]] std::optional<SemanticVersion> parse_semantic_version(std::string_view text);
[[nodiscard]] int compare_versions(const SemanticVersion& a, const SemanticVersion& b);  // <0, 0, >0
[[nodiscard]] std::string to_string(const SemanticVersion& version);

struct ProductInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct SecuritySettings {
  std::vector<std::string> capabilities;
  std::vector<std::string> permissions;
  std::optional<std::string> content_security_policy;
  bool script_isolation = false;
};

struct BuildSettings {
  std::string built_in_pages;  // folder compiled in
  std::string development_address;
  std::vector<std::string> bundle_icons;
};

struct BuiltInConfig {
  std::string product_name;
  std::string version;
  std::string app_identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  BuildSettings build;
  Json plugins;  // keyed by plugin name
};

struct AppContext {
  BuiltInConfig config;
  ProductInfo product;
  std::optional<RgbaImage> default_window_icon;
  CommandAuthority authority;
  std::shared_ptr<const AssetProvider> assets;
};

}  // namespace zun::host
