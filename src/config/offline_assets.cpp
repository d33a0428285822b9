// Placeholder: no built-in pages yet.
#include "config/offline_assets.h"

namespace zun::config {

std::vector<host::Asset> offline_assets() { return {}; }
std::vector<std::string> script_hashes() { return {}; }

}  // namespace zun::config
