/*
 * Serves built-in files from a fixed table. lookup normalises a request path and tries up to four
 * candidate names, and find resolves each by a linear scan that compares paths with their leading
 * slash removed.
 */
#include "host/core/asset_provider.h"

#include <array>
#include <utility>

namespace zun::host {

namespace {

std::string_view without_leading_slash(std::string_view path) {
  if (path.starts_with('/')) {
    path.remove_prefix(1);
  }
  return path;
}

}  // namespace

AssetProvider::AssetProvider(std::vector<Asset> assets, std::vector<std::string> script_hashes)
    : assets_(std::move(assets)), script_hashes_(std::move(script_hashes)) {}

const Asset* AssetProvider::lookup(std::string_view path) const& {
  if (path.ends_with('/')) {
    path.remove_suffix(1);
  }
  path = without_leading_slash(path);
  if (path.empty()) {
    path = "index.html";
  }
  const std::string base(path);
  // Example: "/docs/" becomes "docs", and the candidates tried are "docs", "docs.html",
  // "docs/index.html" and "index.html".
  const std::array<std::string, 4> candidates{base, base + ".html", base + "/index.html",
                                              "index.html"};
  for (const std::string& candidate : candidates) {
    if (const Asset* asset = find(candidate)) {
      return asset;
    }
  }
  return nullptr;
}

const std::vector<std::string>& AssetProvider::script_hashes() const { return script_hashes_; }

const Asset* AssetProvider::find(std::string_view relative_path) const {
  for (const Asset& asset : assets_) {
    // The first matching entry wins if the table repeats a path.
    if (without_leading_slash(asset.path) == relative_path) {
      return &asset;
    }
  }
  return nullptr;
}

}  // namespace zun::host
