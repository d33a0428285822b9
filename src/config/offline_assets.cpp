#include "config/offline_assets.h"

#include <sodium.h>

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

std::string_view embedded_bytes(std::string_view name) {
  for (const auto& file : zun::embedded::offline_files) {
    if (file.name == name) {
      return file.bytes;
    }
  }
  return {};
}

std::string sha256_source(std::string_view bytes) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  constexpr std::size_t encoded_size =
      sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL);
  std::array<char, encoded_size> encoded{};
  sodium_bin2base64(encoded.data(), encoded.size(), digest.data(), digest.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(encoded.data()) + "'";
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
  return {sha256_source(embedded_bytes("offline.js"))};
}

}  // namespace zun::config
