#pragma once
// Why the engine says a page did not load, as the host's portable kinds.
#include <glib.h>

#include "host/core/types.h"

namespace zun::host::gtk {

[[nodiscard]] LoadFailure load_failure_of(const GError& error);

}  // namespace zun::host::gtk
