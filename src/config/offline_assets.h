#pragma once

#include <string>
#include <vector>

#include "host/core/asset_provider.h"

namespace zun::config {

// The offline page's three files with their content types, keyed by "/" + file name.
[[nodiscard]] std::vector<zun::host::Asset> offline_assets();

// The content-security-policy source of offline.js: "'sha256-" + Base64 of its
// SHA-256 digest + "'". The host adds no policy of its own, so these take effect
// only if a policy is ever configured; index.html carries the page's policy.
[[nodiscard]] std::vector<std::string> script_hashes();

}  // namespace zun::config
