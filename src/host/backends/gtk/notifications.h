#pragma once
// The toast runtime on the Linux desktop: org.freedesktop.Notifications on the
// session bus. There is no apartment here, so initialisation always succeeds;
// XML documents are parsed for real, and a toast becomes a notification with
// its first text as summary and its second as body. A click on a shown toast
// (ActionInvoked "default") hands its launch link to on_activated on the UI
// thread, and a click on any other notification of ours (no link to open)
// hands its launch arguments to on_clicked; the service's signals count only
// when they come from the current owner of its bus name.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "host/backends/gtk/toast_content.h"
#include "host/core/toast_runtime.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace zun::host::gtk {

class FreedesktopToasts final : public ToastRuntime {
 public:
  using OnActivated = std::function<void(const std::string& link)>;
  using OnClicked = std::function<void(const std::string& arguments)>;
  FreedesktopToasts();
  ~FreedesktopToasts() override;
  FreedesktopToasts(const FreedesktopToasts&) = delete;
  FreedesktopToasts& operator=(const FreedesktopToasts&) = delete;

  // Set before the first toast is shown.
  void set_on_activated(OnActivated on_activated);
  void set_on_clicked(OnClicked on_clicked);

  HResult ro_initialize() override { return s_ok; }
  void ro_uninitialize() override {}
  HResultOr<HString> make_hstring(std::string_view text) override;
  HResultOr<XmlDocument> create_xml_document() override;
  HResult load_xml(const XmlDocument& document, const HString& xml) override;
  HResultOr<ToastNotification> create_toast_notification(const XmlDocument& document) override;
  HResultOr<ToastNotifier> create_toast_notifier_with_id(const HString& app_identifier) override;
  HResultOr<NotificationSetting> notifier_setting(const ToastNotifier& notifier) override;
  HResult show(const ToastNotifier& notifier, const ToastNotification& toast) override;
  HResultOr<ToastNotificationHistory> history() override;
  HResult clear_with_id(const ToastNotificationHistory& history, const HString& app_identifier) override;
  void release_hstring(std::uint64_t id) override;
  void release_com(RuntimeKind kind, std::uint64_t id) override;

  // The signal handler's way in (GDBus calls it on the UI thread). Signals
  // from any sender but the service's current owner are dropped.
  void on_signal(const char* sender, const char* member, GVariant* parameters);
  // The unique bus name that owns the service now; empty while nobody does.
  void set_service_owner(const char* owner);

 private:
  struct Text { std::string value; };
  struct Document { std::optional<ToastContent> content; };
  struct Toast { ToastContent content; };
  struct Notifier { std::string app_identifier; };
  struct History {};
  using Object = std::variant<Text, Document, Toast, Notifier, History>;
  struct Shown {
    std::string app_identifier;
    std::string link;       // a protocol toast's launch link, opened by a click
    std::string arguments;  // any other notification's launch arguments
  };

  template <class T>
  std::optional<T> find(std::uint64_t id);
  std::uint64_t add(Object object);
  // The session bus with our signal subscription; nullptr when unreachable.
  GDBusConnection* bus();
  bool server_has_body_markup(GDBusConnection* bus);

  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Object> objects_;
  std::map<uint32_t, Shown> shown_;  // notification id on the server -> what we showed
  OnActivated on_activated_;
  OnClicked on_clicked_;
  GDBusConnection* bus_ = nullptr;
  unsigned subscription_ = 0;
  unsigned owner_watch_ = 0;
  std::string service_owner_;
  std::optional<bool> body_markup_;
};

}  // namespace zun::host::gtk
