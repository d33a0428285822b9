#pragma once
// The application's own toasts through the backend's toast runtime: what the
// notification facility shows for a page and the host's own notices (a
// finished download) both go through here.
#include <string>
#include <string_view>

#include "host/core/app.h"
#include "host/core/toast_runtime.h"

namespace zun::host {

// Enters the runtime's apartment for one piece of work and leaves it after,
// when entering made that due (not after rpc_e_changed_mode).
class Apartment {
 public:
  explicit Apartment(ToastRuntime& runtime);
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment();
  [[nodiscard]] bool usable() const { return usable_; }

 private:
  ToastRuntime& runtime_;
  bool usable_ = false;
  bool due_ = false;
};

// The notifier of the application identifier.
[[nodiscard]] HResultOr<ToastNotifier> make_notifier(ToastRuntime& runtime, const std::string& app_identifier);

// Shows one notification of the application through the toast runtime. A
// click on it brings the application forward and hands the launch arguments
// to the host (BackendEvents::on_notification_activated).
Status show_desktop_notification(App& app, std::string_view title, std::string_view body,
                                 std::string_view launch_arguments = {});

// The toast document of one notification, its texts escaped for XML; the
// launch arguments, when there are any, in its `launch` attribute.
[[nodiscard]] std::string notification_toast_xml(std::string_view title, std::string_view body,
                                                 std::string_view launch_arguments = {});

}  // namespace zun::host
