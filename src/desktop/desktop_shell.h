#pragma once
#include "host/core/app.h"

namespace zun::desktop {

// The desktop part of the setup hook: the connection state and its first
// attempt, then the tray and the main window's lifetime.
host::Status setup_desktop_shell(host::App& app);

}  // namespace zun::desktop
