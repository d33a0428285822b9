#pragma once
// The test backend's toast runtime: every call can be scripted to fail with a
// chosen code, every call is logged in order, and the runtime counts apartment
// entries and exits and the objects and strings still alive.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/core/toast_runtime.h"

namespace zun::host::testing {

enum class ToastCall {
  RoInitialize,
  RoUninitialize,
  MakeHString,
  CreateXmlDocument,
  LoadXml,
  CreateToastNotification,
  CreateToastNotifierWithId,
  NotifierSetting,
  Show,
  History,
  ClearWithId,
};
[[nodiscard]] std::string_view call_name(ToastCall call);

// A toast that Show accepted: the XML it was made from and the notifier's id.
struct ShownToast {
  std::string xml;
  std::string app_identifier;
};

class TestToastRuntime final : public ToastRuntime {
 public:
  // --- scripting ---
  // What RoInitialize answers (s_ok by default).
  void set_initialize_result(HResult code);
  // The call fails with `code` until cleared (RoInitialize: use set_initialize_result).
  void fail(ToastCall call, HResult code = e_fail);
  void clear_failures();
  // Back to the defaults, with the log, counts and records emptied; objects
  // still alive stay counted.
  void reset();
  // What ToastNotifier.Setting reads (Enabled by default); any value may be given.
  void set_setting(std::int32_t value);

  // --- reading ---
  [[nodiscard]] int initialize_count() const;
  [[nodiscard]] int uninitialize_count() const;
  // Every call in order, RoInitialize and RoUninitialize included, as call_name
  // texts; releases appear as "release <kind>".
  [[nodiscard]] std::vector<std::string> calls() const;
  [[nodiscard]] std::size_t live_objects() const;
  [[nodiscard]] std::size_t live_strings() const;
  [[nodiscard]] std::vector<ShownToast> shown() const;
  [[nodiscard]] std::vector<std::string> cleared_ids() const;

  // --- ToastRuntime ---
  HResult ro_initialize() override;
  void ro_uninitialize() override;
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

 private:
  // Logs the call and gives its scripted failure, if any (mutex_ held).
  [[nodiscard]] std::optional<HResult> enter(ToastCall call);
  std::uint64_t mint_object(RuntimeKind kind, std::string text);

  mutable std::mutex mutex_;
  HResult initialize_result_ = s_ok;
  std::map<ToastCall, HResult> failures_;
  std::int32_t setting_ = 0;
  int initialized_ = 0;
  int uninitialized_ = 0;
  std::vector<std::string> calls_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::string> strings_;  // live strings and their text
  struct Object {
    RuntimeKind kind;
    std::string text;  // document: the loaded XML; toast: its XML; notifier: its id
  };
  std::map<std::uint64_t, Object> objects_;
  std::vector<ShownToast> shown_;
  std::vector<std::string> cleared_;
};

}  // namespace zun::host::testing
