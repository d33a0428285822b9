#pragma once
#include <string>
#include <vector>

#include "host/asset_provider.h"

namespace zun::config {

[[nodiscard]] std::vector<host::Asset> offline_assets();
[[nodiscard]] std::vector<std::string> script_hashes();

}  // namespace zun::config
