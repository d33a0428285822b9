#include "desktop/notifications_windows/toast_layer.h"

#include "config/settings.h"
#include "desktop/notifications/toast_text.h"

namespace zun::desktop {
namespace {

constexpr std::string_view notification_unavailable = "notification unavailable";

host::HResultOr<host::ToastNotifier> create_notifier(host::ToastRuntime& runtime, host::HString& app_identifier) {
  auto id = runtime.make_hstring(config::app_identifier);
  if (!id) return host::hresult_error(id.code());
  app_identifier = std::move(id).value();
  return runtime.create_toast_notifier_with_id(app_identifier);
}

// Everything between entering and leaving the apartment. The document and the
// toast are released on return, before the apartment is left; the identifier
// string belongs to the caller, which frees it last.
host::Status deliver_in_apartment(host::ToastRuntime& runtime, std::string_view target, std::string_view title,
                                  std::string_view body, host::HString& app_identifier) {
  auto document = runtime.create_xml_document();
  if (!document) return host::fail(std::string(notification_unavailable));
  std::string xml = toast_template(escape_toast_text(target), escape_toast_text(title), escape_toast_text(body));
  {
    auto text = runtime.make_hstring(xml);
    if (!text || !host::succeeded(runtime.load_xml(document.value(), text.value())))
      return host::fail("invalid notification");
  }  // the XML string is freed whether or not it loaded
  auto toast = runtime.create_toast_notification(document.value());
  if (!toast) return host::fail(std::string(notification_unavailable));
  return map_delivery_error(show_toast(runtime, create_notifier(runtime, app_identifier), toast.value()));
}

}  // namespace

host::HResult show_toast(host::ToastRuntime& runtime, host::HResultOr<host::ToastNotifier> notifier,
                         const host::ToastNotification& toast) {
  if (!notifier) return notifier.code();
  host::ToastNotifier held = std::move(notifier).value();  // released on return
  return runtime.show(held, toast);
}

host::Status map_delivery_error(host::HResult outcome) {
  if (host::succeeded(outcome)) return host::success();
  return host::fail("notification delivery unavailable");
}

host::Status deliver_toast(host::ToastRuntime& runtime, std::string_view target, std::string_view title,
                           std::string_view body) {
  auto init = init_notification_runtime(runtime);
  if (!init) return init.error();
  host::HString app_identifier;  // declared before the apartment: freed after it is left
  RuntimeApartment apartment(runtime, init.value());
  return deliver_in_apartment(runtime, target, title, body, app_identifier);
}

}  // namespace zun::desktop
