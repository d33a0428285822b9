#pragma once
// The built-in configuration: everything the host needs to start the program,
// compiled in and built once at start-up on its own thread.
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/core/app_context.h"
#include "host/core/backend.h"
#include "host/core/result.h"

namespace zun::config {

// The compiled-in pages and the CSP hashes of their scripts.
struct AssetTable {
  std::vector<host::Asset> assets;
  std::vector<std::string> script_hashes;
};
[[nodiscard]] AssetTable built_in_pages();

// The compiled-in texts that building the configuration parses. The program
// builds from these defaults; tests hand in broken ones to see a start fail.
struct BuiltInTexts {
  std::string_view version = version_text;
  std::string_view service_origin = config::service_origin;
  std::string_view apex_origin = config::apex_origin;
};

// An error names the text that does not parse (a version that is no semantic
// version, an origin that is no origin pattern).
[[nodiscard]] host::Result<host::AppContext> build_app_context(const host::Backend& backend, AssetTable assets,
                                                               const BuiltInTexts& texts = {});
[[nodiscard]] host::Result<host::AppContext> app_context_thread_body(const host::Backend& backend, AssetTable assets,
                                                                     const BuiltInTexts& texts = {});
// The default window icon at the system's icon size (a non-positive size counts as 32).
[[nodiscard]] std::optional<host::RgbaImage> load_app_icon(const host::Backend& backend);

}  // namespace zun::config
