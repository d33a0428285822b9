#include "host/asset_provider.h"

namespace zun::host {

AssetProvider::AssetProvider(std::vector<Asset> assets, std::vector<std::string> script_hashes)
    : assets_(std::move(assets)), script_hashes_(std::move(script_hashes)) {}

const Asset* AssetProvider::lookup(std::string_view path) const {
  auto find = [this](std::string_view wanted) -> const Asset* {
    for (const Asset& asset : assets_) {
      std::string_view name = asset.path;
      if (name.starts_with('/')) name.remove_prefix(1);
      if (name == wanted) return &asset;
    }
    return nullptr;
  };
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string key = path.empty() ? std::string("index.html") : std::string(path);
  if (const Asset* asset = find(key)) return asset;
  if (const Asset* asset = find(key + ".html")) return asset;
  if (const Asset* asset = find(key + "/index.html")) return asset;
  return find("index.html");
}

}  // namespace zun::host
