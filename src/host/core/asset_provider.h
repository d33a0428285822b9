#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zun::host {

// One built-in file served on the local page origin. The views point into
// data compiled into the program, so an Asset never owns its bytes.
struct Asset {
  std::string_view path;  // the table's key, with a leading "/"
  std::string_view content_type;
  std::string_view bytes;
};

// The table of built-in pages and the script hashes kept with it.
class AssetProvider {
 public:
  AssetProvider(std::vector<Asset> assets, std::vector<std::string> script_hashes);

  // Finds the file for a request path. The path may come with or without its
  // leading "/" ("/offline.js" and "offline.js" name the same file). One
  // trailing "/" is dropped and the empty path means "index.html"; then the
  // path, the path + ".html", the path + "/index.html" and last "index.html"
  // are tried in turn. Gives nullptr only when all four are missing.
  [[nodiscard]] const Asset* lookup(std::string_view path) const&;
  // The answer points into the provider, so asking a temporary is a mistake.
  const Asset* lookup(std::string_view path) const&& = delete;

  [[nodiscard]] const std::vector<std::string>& script_hashes() const;

 private:
  [[nodiscard]] const Asset* find(std::string_view relative_path) const;

  std::vector<Asset> assets_;
  std::vector<std::string> script_hashes_;
};

}  // namespace zun::host
