#pragma once
// The toast layer: what the three notification commands do in the toast
// runtime once their caller and arguments have passed. Each function enters
// the runtime's apartment, makes its objects, uses and releases them, and
// leaves the apartment again on the same thread; failures become fixed texts
// and no runtime code goes further.
#include <string>
#include <string_view>

#include "host/core/result.h"
#include "host/core/toast_runtime.h"

namespace zun::desktop {

inline constexpr std::string_view permission_granted = "granted";
inline constexpr std::string_view permission_denied = "denied";

// Success says whether RoUninitialize is due at the end of the work: yes after
// s_ok or s_false, no when the thread was already in another apartment.
struct RuntimeInit {
  bool uninitialize_due = false;
};
[[nodiscard]] host::Result<RuntimeInit> init_notification_runtime(host::ToastRuntime& runtime);

// Leaves the apartment when dropped, if the initialisation made that due.
class RuntimeApartment {
 public:
  RuntimeApartment(host::ToastRuntime& runtime, RuntimeInit init) : runtime_(runtime), due_(init.uninitialize_due) {}
  RuntimeApartment(const RuntimeApartment&) = delete;
  RuntimeApartment& operator=(const RuntimeApartment&) = delete;
  ~RuntimeApartment() {
    if (due_) runtime_.ro_uninitialize();
  }

 private:
  host::ToastRuntime& runtime_;
  bool due_;
};

// The three texts after the command's checks; nothing or an error text.
[[nodiscard]] host::Status deliver_toast(host::ToastRuntime& runtime, std::string_view target,
                                         std::string_view title, std::string_view body);
// "granted" or "denied", or an error text. The flag is never looked at: the
// permission is only read, never asked for.
[[nodiscard]] host::Result<std::string> query_toast_permission(host::ToastRuntime& runtime, bool request);
// Removes every toast of the application identifier.
[[nodiscard]] host::Status clear_notifications(host::ToastRuntime& runtime);

// Shows the toast with the notifier, when it was made, and releases the
// notifier; otherwise gives the failure of making it.
[[nodiscard]] host::HResult show_toast(host::ToastRuntime& runtime, host::HResultOr<host::ToastNotifier> notifier,
                                       const host::ToastNotification& toast);
[[nodiscard]] host::Status map_delivery_error(host::HResult outcome);

}  // namespace zun::desktop
