#include "config/settings.h"
#include "desktop/notifications_windows/toast_layer.h"

namespace zun::desktop {
namespace {

constexpr std::string_view settings_unavailable = "notification settings unavailable";

host::Result<std::string> read_permission(host::ToastRuntime& runtime) {
  host::HResultOr<host::ToastNotifier> notifier = host::hresult_error(host::e_fail);
  {
    auto app_identifier = runtime.make_hstring(config::app_identifier);
    if (!app_identifier) return host::fail(std::string(settings_unavailable));
    notifier = runtime.create_toast_notifier_with_id(app_identifier.value());
  }  // the identifier string is freed right after use
  if (!notifier) return host::fail(std::string(settings_unavailable));
  auto setting = runtime.notifier_setting(notifier.value());
  if (!setting) return host::fail(std::string(settings_unavailable));
  bool enabled = setting.value() == host::NotificationSetting::Enabled;
  return std::string(enabled ? permission_granted : permission_denied);
}

}  // namespace

host::Result<std::string> query_toast_permission(host::ToastRuntime& runtime, bool /*request*/) {
  auto init = init_notification_runtime(runtime);
  if (!init) return init.error();
  RuntimeApartment apartment(runtime, init.value());
  return read_permission(runtime);  // the notifier is released before the apartment is left
}

}  // namespace zun::desktop
