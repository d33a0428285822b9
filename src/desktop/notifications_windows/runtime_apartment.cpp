#include "desktop/notifications_windows/toast_layer.h"

namespace zun::desktop {

host::Result<RuntimeInit> init_notification_runtime(host::ToastRuntime& runtime) {
  host::HResult code = runtime.ro_initialize();
  // s_false (already in the multithreaded apartment) still takes a matching uninitialisation.
  if (host::succeeded(code)) return RuntimeInit{true};
  // Another apartment: work in it as it is, and leave it alone afterwards.
  if (code == host::rpc_e_changed_mode) return RuntimeInit{false};
  return host::fail("notification runtime unavailable");
}

}  // namespace zun::desktop
