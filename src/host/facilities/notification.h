#pragma once
// The notification facility, plugin "notification". Notifications go through
// the backend's toast runtime (freedesktop notifications on GTK); whether that
// service is reachable is the permission. The rest is kept in memory for this
// run. Its page script puts the page's standard Notification API onto notify,
// request_permission and is_permission_granted.
//
// Commands and their answers on this backend:
//   notify {options: {title, body?, id?}}   -> null, once the toast is shown
//   show {options: {...}}                   -> the notification's id (a number)
//   batch {notifications: [options...]}     -> null; shows them in order, the first
//                                              failure answers and ends the batch
//   is_permission_granted                   -> true when the service reports the
//                                              application's notifications enabled, else false
//   request_permission, permission_state    -> "granted" or "denied" (nothing to ask:
//                                              the state is read, never prompted for)
//   check_permissions                       -> {"display": "granted" | "denied"}
//   get_active                              -> [{id, title, body}...] shown by this process
//                                              and not removed
//   get_pending                             -> [] : every notification is shown at once,
//                                              none waits for a schedule
//   remove_active {notifications: [{id}...]} -> null; forgets them (the service has no
//                                              way to withdraw one toast)
//   cancel {notifications: [id...]}         -> null; nothing is pending to cancel
//   register_action_types {types: [{id, ...}...]} -> null; kept by id
//   register_listener {event, handler: channel} -> null; kept with its open channel
//   create_channel {id, name, ...}          -> null; kept by id, replacing one of that id
//   delete_channel {id}                     -> null; an unknown id is an error
//   list_channels                           -> [channel...] in the order created
#include <string_view>

#include "host/core/app.h"

namespace zun::host {

inline constexpr std::string_view notification_plugin_name = "notification";

[[nodiscard]] Plugin init_notification_plugin();

}  // namespace zun::host
