/*
 * Builds a toast XML document from escaped title, body and launch texts and shows it through the
 * backend's ToastRuntime. show_desktop_notification first enters the apartment through an
 * Apartment object. It then makes the document, loads the XML into it, makes the toast and the
 * notifier for the configured application identifier, and calls show. Every runtime handle
 * releases itself on return, before the apartment is left, because they are declared after it.
 */
#include "host/core/toast_notices.h"

namespace zun::host {
namespace {

constexpr std::string_view service_unavailable = "the notification service is unavailable";

// Turns the five XML special characters into entities and copies every other byte as is,
// multi-byte UTF-8 included; for example a<b becomes a&lt;b.
void append_escaped(std::string& xml, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': xml += "&amp;"; break;
      case '<': xml += "&lt;"; break;
      case '>': xml += "&gt;"; break;
      case '"': xml += "&quot;"; break;
      case '\'': xml += "&apos;"; break;
      default: xml += c;
    }
  }
}

}  // namespace

Apartment::Apartment(ToastRuntime& runtime) : runtime_(runtime) {
  HResult code = runtime.ro_initialize();
  // rpc_e_changed_mode means the thread is already in another apartment: the runtime is still
  // usable, but no uninitialisation is owed.
  usable_ = succeeded(code) || code == rpc_e_changed_mode;
  // True for s_ok and s_false, so ro_uninitialize runs once for each successful initialisation.
  due_ = succeeded(code);
}

Apartment::~Apartment() {
  if (due_) runtime_.ro_uninitialize();
}

HResultOr<ToastNotifier> make_notifier(ToastRuntime& runtime, const std::string& app_identifier) {
  auto id = runtime.make_hstring(app_identifier);
  // A failed string call passes its own code on as the notifier's failure.
  if (!id) return hresult_error(id.code());
  return runtime.create_toast_notifier_with_id(id.value());
}

Status show_desktop_notification(App& app, std::string_view title, std::string_view body,
                                 std::string_view launch_arguments) {
  ToastRuntime& runtime = app.backend().toast_runtime();
  Apartment apartment(runtime);
  if (!apartment.usable()) return fail(std::string(service_unavailable));
  auto document = runtime.create_xml_document();
  if (!document) return fail(std::string(service_unavailable));
  {
    auto xml = runtime.make_hstring(notification_toast_xml(title, body, launch_arguments));
    if (!xml || !succeeded(runtime.load_xml(document.value(), xml.value())))
      return fail("the notification cannot be shown: its text is not valid");
  }
  auto toast = runtime.create_toast_notification(document.value());
  auto notifier = make_notifier(runtime, app.context().config.app_identifier);
  // The toast and the notifier are both made before either is checked, and each of the three
  // failures gives the same message.
  if (!toast || !notifier || !succeeded(runtime.show(notifier.value(), toast.value())))
    return fail(std::string(service_unavailable));
  return success();
}

std::string notification_toast_xml(std::string_view title, std::string_view body,
                                   std::string_view launch_arguments) {
  std::string xml = "<toast";
  // With no launch arguments the attribute is left out: title "A&B" and body "hi" give
  // <toast><visual><binding
  // template="ToastGeneric"><text>A&amp;B</text><text>hi</text></binding></visual></toast>.
  if (!launch_arguments.empty()) {
    xml += " launch=\"";
    append_escaped(xml, launch_arguments);
    xml += '"';
  }
  xml += "><visual><binding template=\"ToastGeneric\"><text>";
  append_escaped(xml, title);
  xml += "</text><text>";
  append_escaped(xml, body);
  xml += "</text></binding></visual></toast>";
  return xml;
}

}  // namespace zun::host
