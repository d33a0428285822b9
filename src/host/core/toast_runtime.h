#pragma once
// The toast runtime: the few Windows Runtime roles that the toast commands use,
// as one interface each backend fills in (Windows: the real Windows Runtime;
// GTK: freedesktop notifications; tests: a scripted fake).
//
// The shape follows the Windows Runtime on purpose, so that a Windows backend is
// a thin wrapper: every call reports an HRESULT-shaped code, the apartment is
// entered and left explicitly on the calling thread, and every object and
// string the runtime hands out must be released by its holder. Here that is
// done by move-only handles that release on destruction, so no path can leak.
//
// The runtime is used from any thread (the send and permission commands run on
// task workers). A backend must allow several threads to use it at once; each
// object is used and released only on the thread that made it.
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

namespace zun::host {

// HRESULT-shaped outcome: negative is failure, zero or positive is success.
using HResult = std::int32_t;
inline constexpr HResult s_ok = 0;
// The thread was already in the multithreaded apartment: success, and the
// matching uninitialisation is still due.
inline constexpr HResult s_false = 1;
// The thread is already in another apartment; it is left as it is.
inline constexpr HResult rpc_e_changed_mode = static_cast<HResult>(0x80010106u);
inline constexpr HResult e_fail = static_cast<HResult>(0x80004005u);
inline constexpr HResult e_outofmemory = static_cast<HResult>(0x8007000Eu);
[[nodiscard]] constexpr bool succeeded(HResult code) { return code >= 0; }

// ToastNotifier.Setting. A backend may report a value outside these five; the
// caller treats every value but Enabled alike.
enum class NotificationSetting : std::int32_t {
  Enabled = 0,
  DisabledForApplication = 1,
  DisabledForUser = 2,
  DisabledByGroupPolicy = 3,
  DisabledByManifest = 4,
};

// What a runtime handle refers to.
enum class RuntimeKind {
  String,        // a Windows Runtime string (HSTRING)
  XmlDocument,   // Windows.Data.Xml.Dom.XmlDocument
  Toast,         // Windows.UI.Notifications.ToastNotification
  Notifier,      // ToastNotifier
  History,       // ToastNotificationHistory
};

class ToastRuntime;

// One reference to a runtime object or string, released when dropped (strings
// through release_hstring, objects through release_com). Move-only; an empty
// handle holds nothing and releases nothing.
template <RuntimeKind Kind>
class RuntimeHandle {
 public:
  RuntimeHandle() = default;
  // Only a runtime mints handles, for ids of its own choosing.
  RuntimeHandle(ToastRuntime& owner, std::uint64_t id) : owner_(&owner), id_(id) {}
  RuntimeHandle(RuntimeHandle&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  RuntimeHandle& operator=(RuntimeHandle&& other) noexcept {
    if (this != &other) {
      reset();
      owner_ = std::exchange(other.owner_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  RuntimeHandle(const RuntimeHandle&) = delete;
  RuntimeHandle& operator=(const RuntimeHandle&) = delete;
  ~RuntimeHandle() { reset(); }

  // Releases now; the handle is empty afterwards.
  void reset();
  [[nodiscard]] std::uint64_t id() const { return id_; }
  explicit operator bool() const { return owner_ != nullptr; }

 private:
  ToastRuntime* owner_ = nullptr;
  std::uint64_t id_ = 0;
};

using HString = RuntimeHandle<RuntimeKind::String>;
using XmlDocument = RuntimeHandle<RuntimeKind::XmlDocument>;
using ToastNotification = RuntimeHandle<RuntimeKind::Toast>;
using ToastNotifier = RuntimeHandle<RuntimeKind::Notifier>;
using ToastNotificationHistory = RuntimeHandle<RuntimeKind::History>;

// A failed runtime call's code, as the Windows projections raise it.
struct HResultError {
  HResult code = e_fail;
};
[[nodiscard]] inline HResultError hresult_error(HResult code) { return HResultError{code}; }

// A value, or the failure code of the call that should have made it.
template <class T>
class [[nodiscard]] HResultOr {
 public:
  HResultOr(T value) : state_(std::move(value)) {}          // NOLINT: implicit by design
  HResultOr(HResultError error) : state_(error) {}          // NOLINT
  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] HResult code() const { return ok() ? s_ok : std::get<1>(state_).code; }

 private:
  std::variant<T, HResultError> state_;
};

class ToastRuntime {
 public:
  virtual ~ToastRuntime() = default;

  // RoInitialize(RO_INIT_MULTITHREADED) on the calling thread: s_ok, s_false,
  // rpc_e_changed_mode or another failure code.
  [[nodiscard]] virtual HResult ro_initialize() = 0;
  // RoUninitialize on the calling thread; called once for each initialisation
  // that succeeded (s_ok or s_false), never after rpc_e_changed_mode.
  virtual void ro_uninitialize() = 0;

  // make_hstring: a runtime string of UTF-8 text.
  virtual HResultOr<HString> make_hstring(std::string_view text) = 0;

  // XmlDocument by its default constructor, and XmlDocument.LoadXml.
  virtual HResultOr<XmlDocument> create_xml_document() = 0;
  [[nodiscard]] virtual HResult load_xml(const XmlDocument& document, const HString& xml) = 0;

  // ToastNotification.CreateToastNotification: the factory taking an XML document.
  virtual HResultOr<ToastNotification> create_toast_notification(const XmlDocument& document) = 0;

  // ToastNotificationManager.CreateToastNotifierWithId(application user model id).
  virtual HResultOr<ToastNotifier> create_toast_notifier_with_id(const HString& app_identifier) = 0;
  // ToastNotifier.Setting (read).
  virtual HResultOr<NotificationSetting> notifier_setting(const ToastNotifier& notifier) = 0;
  // ToastNotifier.Show.
  [[nodiscard]] virtual HResult show(const ToastNotifier& notifier, const ToastNotification& toast) = 0;

  // ToastNotificationManager.History, and ToastNotificationHistory.ClearWithId.
  virtual HResultOr<ToastNotificationHistory> history() = 0;
  [[nodiscard]] virtual HResult clear_with_id(const ToastNotificationHistory& history,
                                              const HString& app_identifier) = 0;

  // What the handles call when they are dropped; ids are those the runtime minted.
  virtual void release_hstring(std::uint64_t id) = 0;
  virtual void release_com(RuntimeKind kind, std::uint64_t id) = 0;
};

template <RuntimeKind Kind>
void RuntimeHandle<Kind>::reset() {
  ToastRuntime* owner = std::exchange(owner_, nullptr);
  std::uint64_t id = std::exchange(id_, 0);
  if (!owner) return;
  if constexpr (Kind == RuntimeKind::String) {
    owner->release_hstring(id);
  } else {
    owner->release_com(Kind, id);
  }
}

}  // namespace zun::host
