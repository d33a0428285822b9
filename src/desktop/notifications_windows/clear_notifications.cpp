#include "config/settings.h"
#include "desktop/notifications_windows/toast_layer.h"

namespace zun::desktop {
namespace {

constexpr std::string_view cleanup_unavailable = "notification cleanup unavailable";

// The identifier string is made after the history, so that it is freed first.
host::Status clear_in_apartment(host::ToastRuntime& runtime) {
  auto history = runtime.history();
  if (!history) return host::fail(std::string(cleanup_unavailable));
  auto app_identifier = runtime.make_hstring(config::app_identifier);
  if (!app_identifier) return host::fail(std::string(cleanup_unavailable));
  if (!host::succeeded(runtime.clear_with_id(history.value(), app_identifier.value())))
    return host::fail(std::string(cleanup_unavailable));
  return host::success();
}

}  // namespace

host::Status clear_notifications(host::ToastRuntime& runtime) {
  auto init = init_notification_runtime(runtime);
  if (!init) return init.error();
  RuntimeApartment apartment(runtime, init.value());
  return clear_in_apartment(runtime);
}

}  // namespace zun::desktop
