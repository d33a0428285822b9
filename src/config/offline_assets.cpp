#include "config/offline_assets.h"

#include <array>
#include <string_view>

#include "offline_files.h"

namespace zun::config {

namespace {

std::string_view content_type_for(std::string_view name) {
  if (name.ends_with(".html")) {
    return "text/html";
  }
  if (name.ends_with(".js")) {
    return "text/javascript";
  }
  if (name.ends_with(".css")) {
    return "text/css";
  }
  return {};
}

const zun::embedded::EmbeddedFile* embedded_file(std::string_view name) {
  for (const auto& file : zun::embedded::offline_files) {
    if (file.name == name) {
      return &file;
    }
  }
  return nullptr;
}

std::string_view embedded_bytes(std::string_view name) {
  const auto* file = embedded_file(name);
  return file ? file->bytes : std::string_view();
}

}  // namespace

std::vector<zun::host::Asset> offline_assets() {
  // The program's own addresses name exactly these three files.
  constexpr std::array<std::string_view, 3> paths{"/offline.js", "/index.html", "/offline.css"};
  std::vector<zun::host::Asset> assets;
  for (std::string_view path : paths) {
    const std::string_view name = path.substr(1);
    assets.push_back({path, content_type_for(name), embedded_bytes(name)});
  }
  return assets;
}

std::vector<std::string> script_hashes() {
  // The digest is taken when the file is compiled in.
  return {"'sha256-" + std::string(embedded_file("offline.js")->sha256_base64) + "'"};
}

}  // namespace zun::config
