#pragma once
// The host's own facilities under the names it reserves, registered by every
// build before the program's plugins:
//   plugin:app|version      -> the ProductInfo version as text, e.g. "0.1.7"
//   plugin:resources|close  {rid: number} -> null; an unknown id is an error
#include <vector>

#include "host/core/app.h"

namespace zun::host {

[[nodiscard]] std::vector<Plugin> builtin_facilities();

}  // namespace zun::host
