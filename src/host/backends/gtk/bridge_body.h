#pragma once
// Reading a command call's body from the bridge request's stream.
#include <gio/gio.h>

#include <string>

#include "host/core/backend.h"

namespace zun::host::gtk {

// The body up to one byte past max_command_body_bytes: enough for the host to
// refuse a larger one without this side holding all of it. Empty for no stream.
[[nodiscard]] std::string read_command_body(GInputStream* stream);

}  // namespace zun::host::gtk
