// The command layer of the three notification commands: the caller, then the
// arguments, and only then the toast runtime.
#include "desktop/commands.h"
#include "desktop/connection.h"
#include "desktop/deep_link_targets.h"
#include "desktop/notifications/toast_text.h"
#include "desktop/notifications_windows/toast_layer.h"
#include "url/url.h"

namespace zun::desktop {
namespace {

host::ToastRuntime& toast_runtime_of(const host::Window& window) { return window.app()->backend().toast_runtime(); }

// The target must be an activity link: that is what a click on the toast opens.
// The toast carries the target as the page gave it, so a control character,
// which the URL parser would drop or pass over, is refused here: the click
// would open a link other than the one checked.
host::Status check_toast_request(std::string_view target, std::string_view title, std::string_view body) {
  if (holds_control_char(target)) return host::fail("invalid target");
  auto parsed = url::parse(target);
  if (!parsed) return host::fail("invalid target");
  if (!activity_activation_url(*parsed)) return host::fail("invalid notification");
  if (title.empty() || title.size() > toast_title_max_bytes || body.size() > toast_body_max_bytes)
    return host::fail("invalid notification");
  if (has_control_chars(title, body)) return host::fail("invalid notification");
  return host::success();
}

host::Status send_notification(const host::Window& window, const std::string& target, const std::string& title,
                               const std::string& body) {
  if (host::Status trusted = ensure_trusted_caller(window); !trusted) return trusted;
  if (host::Status valid = check_toast_request(target, title, body); !valid) return valid;
  // The target goes into the toast as the page gave it, not as parsed.
  return deliver_toast(toast_runtime_of(window), target, title, body);
}

host::Result<host::Json> notification_permission(const host::Window& window, bool request) {
  if (host::Status trusted = ensure_trusted_caller(window); !trusted) return trusted.error();
  auto permission = query_toast_permission(toast_runtime_of(window), request);
  if (!permission) return permission.error();
  return host::Json(std::move(permission).value());
}

}  // namespace

void desktop_notification_send(host::CommandCall call) {
  auto window = host::take_window_arg(call);
  if (!window) return host::reply_result(call, window.error());
  auto target = host::take_string_arg(call, "target");
  if (!target) return host::reply_result(call, target.error());
  auto title = host::take_string_arg(call, "title");
  if (!title) return host::reply_result(call, title.error());
  auto body = host::take_string_arg(call, "body");
  if (!body) return host::reply_result(call, body.error());
  host::reply_unit(call, send_notification(window.value(), target.value(), title.value(), body.value()));
}

void desktop_notification_permission(host::CommandCall call) {
  auto window = host::take_window_arg(call);
  if (!window) return host::reply_result(call, window.error());
  auto request = host::take_bool_arg(call, "request");
  if (!request) return host::reply_result(call, request.error());
  host::reply_value(call, notification_permission(window.value(), request.value()));
}

host::Status desktop_notification_clear(const host::Window& window) {
  if (host::Status trusted = ensure_trusted_caller(window); !trusted) return trusted;
  return clear_notifications(toast_runtime_of(window));
}

}  // namespace zun::desktop
