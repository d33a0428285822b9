#pragma once
// The built-in configuration: everything the host needs to start the program,
// compiled in and built once at start-up on its own thread.
#include <optional>
#include <string>
#include <vector>

#include "host/app_context.h"
#include "host/backend.h"

namespace zun::config {

// The compiled-in pages and the CSP hashes of their scripts.
struct AssetTable {
  std::vector<host::Asset> assets;
  std::vector<std::string> script_hashes;
};
[[nodiscard]] AssetTable built_in_pages();

[[nodiscard]] host::AppContext build_app_context(const host::Backend& backend, AssetTable assets);
[[nodiscard]] host::AppContext app_context_thread_body(const host::Backend& backend, AssetTable assets);
// The default window icon at the system's icon size (a non-positive size counts as 32).
[[nodiscard]] std::optional<host::RgbaImage> load_app_icon(const host::Backend& backend);

}  // namespace zun::config
