// Placeholders for command bodies that are not built yet; each answers
// "unavailable" until its own file replaces it here.
#include "desktop/commands.h"

namespace zun::desktop {

host::Status desktop_unread(const host::Window&, host::App&, uint32_t) { return host::fail("unavailable"); }
host::Result<host::Json> desktop_channel(const host::Window&, host::App&) { return host::fail("unavailable"); }
host::Status desktop_notification_clear(const host::Window&) { return host::fail("unavailable"); }
void desktop_notification_send(host::CommandCall call) { host::reply_result(call, host::fail("unavailable")); }
void desktop_notification_permission(host::CommandCall call) { host::reply_result(call, host::fail("unavailable")); }

}  // namespace zun::desktop
