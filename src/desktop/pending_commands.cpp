// Placeholders for command bodies that are not built yet; each answers
// "unavailable" until its own file replaces it here.
#include "desktop/commands.h"

namespace zun::desktop {

host::Status desktop_ready(const host::Window&, host::App&) { return host::fail("unavailable"); }
host::Status desktop_retry(const host::Window&, host::App&) { return host::fail("unavailable"); }

}  // namespace zun::desktop
