#include "desktop/desktop_shell.h"

namespace zun::desktop {

host::Status setup_desktop_shell(host::App&) { return host::success(); }

}  // namespace zun::desktop
