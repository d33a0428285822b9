#pragma once
// Serves the built-in pages from the compiled-in asset table.
#include <string>
#include <string_view>
#include <vector>

namespace zun::host {

struct Asset {
  std::string_view path;  // with a leading "/"
  std::string_view content_type;
  std::string_view bytes;
};

class AssetProvider {
 public:
  AssetProvider(std::vector<Asset> assets, std::vector<std::string> script_hashes);
  // The asset for a request path, or nullptr when none of the lookup rules finds one.
  [[nodiscard]] const Asset* lookup(std::string_view path) const;
  [[nodiscard]] const std::vector<std::string>& script_hashes() const { return script_hashes_; }

 private:
  std::vector<Asset> assets_;
  std::vector<std::string> script_hashes_;
};

}  // namespace zun::host
