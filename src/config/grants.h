#pragma once
#include "host/capabilities.h"

namespace zun::config {

// The command authority with the program's grant table and permission manifests.
[[nodiscard]] host::CommandAuthority build_command_authority_for_app();

}  // namespace zun::config
