#pragma once
// The bodies of the seven page commands, as the dispatcher calls them. Each
// answers success or one error text of its fixed vocabulary.
#include <cstdint>

#include "host/core/app.h"

namespace zun::desktop {

host::Status desktop_ready(const host::Window& window, host::App& app);
host::Status desktop_retry(const host::Window& window, host::App& app);
host::Status desktop_unread(const host::Window& window, host::App& app, uint32_t count);
host::Result<host::Json> desktop_channel(const host::Window& window, host::App& app);
host::Status desktop_notification_clear(const host::Window& window);
// The two asynchronous commands run as tasks that own their call: they take
// their own arguments and answer it.
void desktop_notification_send(host::CommandCall call);
void desktop_notification_permission(host::CommandCall call);

}  // namespace zun::desktop
