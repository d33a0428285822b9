/*
 * Fakes the toast runtime with objects and strings that are plain ids in two maps, so tests can
 * count live handles and check releases. Each call takes the mutex and logs its name through
 * enter. It then returns any scripted failure before touching state, and answers e_invalidarg when
 * a given handle's id is no longer in its map. Text is carried along the chain: a string loaded
 * into a document becomes its XML, each toast copies that XML, and show records it with the
 * notifier's app identifier. The release methods erase ids and log "release ..." entries.
 */
#include "host/backends/testing/test_toast_runtime.h"

namespace zun::host::testing {
namespace {

// A handle that names nothing alive: the caller used something it had released.
constexpr HResult e_invalidarg = static_cast<HResult>(0x80070057u);

// Used only to name release log entries, e.g. "release toast".
std::string_view kind_name(RuntimeKind kind) {
  switch (kind) {
    case RuntimeKind::String: return "string";
    case RuntimeKind::XmlDocument: return "document";
    case RuntimeKind::Toast: return "toast";
    case RuntimeKind::Notifier: return "notifier";
    case RuntimeKind::History: return "history";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

}  // namespace

// These texts make up the calls() log; some follow the runtime API spelling rather than the
// enumerator, e.g. MakeHString logs "make_hstring".
std::string_view call_name(ToastCall call) {
  switch (call) {
    case ToastCall::RoInitialize: return "RoInitialize";
    case ToastCall::RoUninitialize: return "RoUninitialize";
    case ToastCall::MakeHString: return "make_hstring";
    case ToastCall::CreateXmlDocument: return "XmlDocument";
    case ToastCall::LoadXml: return "LoadXml";
    case ToastCall::CreateToastNotification: return "CreateToastNotification";
    case ToastCall::CreateToastNotifierWithId: return "CreateToastNotifierWithId";
    case ToastCall::NotifierSetting: return "Setting";
    case ToastCall::Show: return "Show";
    case ToastCall::History: return "History";
    case ToastCall::ClearWithId: return "ClearWithId";
  }
  return "?";
}

void TestToastRuntime::set_initialize_result(HResult code) {
  std::lock_guard lock(mutex_);
  initialize_result_ = code;
}

void TestToastRuntime::fail(ToastCall call, HResult code) {
  std::lock_guard lock(mutex_);
  failures_[call] = code;
}

void TestToastRuntime::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

// objects_, strings_ and next_id_ are left alone. Handles made before a reset stay valid and new
// ids never repeat old ones.
void TestToastRuntime::reset() {
  std::lock_guard lock(mutex_);
  initialize_result_ = s_ok;
  failures_.clear();
  setting_ = 0;
  initialized_ = uninitialized_ = 0;
  calls_.clear();
  shown_.clear();
  cleared_.clear();
}

void TestToastRuntime::set_setting(std::int32_t value) {
  std::lock_guard lock(mutex_);
  setting_ = value;
}

int TestToastRuntime::initialize_count() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

int TestToastRuntime::uninitialize_count() const {
  std::lock_guard lock(mutex_);
  return uninitialized_;
}

std::vector<std::string> TestToastRuntime::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t TestToastRuntime::live_objects() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

std::size_t TestToastRuntime::live_strings() const {
  std::lock_guard lock(mutex_);
  return strings_.size();
}

std::vector<ShownToast> TestToastRuntime::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> TestToastRuntime::cleared_ids() const {
  std::lock_guard lock(mutex_);
  return cleared_;
}

// The caller must hold mutex_. A call scripted to fail is logged before it fails, so the log shows
// attempts.
std::optional<HResult> TestToastRuntime::enter(ToastCall call) {
  calls_.emplace_back(call_name(call));
  auto found = failures_.find(call);
  if (found == failures_.end()) return std::nullopt;
  return found->second;
}

std::uint64_t TestToastRuntime::mint_object(RuntimeKind kind, std::string text) {
  // Objects and strings draw from the one counter starting at 1, so an id is never in both maps.
  std::uint64_t id = next_id_++;
  objects_.emplace(id, Object{kind, std::move(text)});
  return id;
}

HResult TestToastRuntime::ro_initialize() {
  std::lock_guard lock(mutex_);
  calls_.emplace_back(call_name(ToastCall::RoInitialize));
  // RoInitialize is scripted only through initialize_result_, and only a succeeding result counts
  // as an entry, so tests can compare entry and exit counts.
  if (succeeded(initialize_result_)) ++initialized_;
  return initialize_result_;
}

void TestToastRuntime::ro_uninitialize() {
  std::lock_guard lock(mutex_);
  calls_.emplace_back(call_name(ToastCall::RoUninitialize));
  // Counted on every call, whether or not an initialize succeeded before it.
  ++uninitialized_;
}

HResultOr<HString> TestToastRuntime::make_hstring(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::MakeHString)) return hresult_error(*failure);
  std::uint64_t id = next_id_++;
  // The text is copied and stays live until release_hstring erases this id.
  strings_.emplace(id, std::string(text));
  return HString(*this, id);
}

HResultOr<XmlDocument> TestToastRuntime::create_xml_document() {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::CreateXmlDocument)) return hresult_error(*failure);
  // A new document has empty text until load_xml fills it.
  return XmlDocument(*this, mint_object(RuntimeKind::XmlDocument, ""));
}

HResult TestToastRuntime::load_xml(const XmlDocument& document, const HString& xml) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::LoadXml)) return *failure;
  auto doc = objects_.find(document.id());
  auto text = strings_.find(xml.id());
  if (doc == objects_.end() || text == strings_.end()) return e_invalidarg;
  // Overwrites the document's XML. Toasts already made from it keep their own copy.
  doc->second.text = text->second;
  return s_ok;
}

HResultOr<ToastNotification> TestToastRuntime::create_toast_notification(const XmlDocument& document) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::CreateToastNotification)) return hresult_error(*failure);
  auto doc = objects_.find(document.id());
  if (doc == objects_.end()) return hresult_error(e_invalidarg);
  // The toast copies the document's XML at creation, so a later load_xml on the document does not
  // change it.
  return ToastNotification(*this, mint_object(RuntimeKind::Toast, doc->second.text));
}

HResultOr<ToastNotifier> TestToastRuntime::create_toast_notifier_with_id(const HString& app_identifier) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::CreateToastNotifierWithId)) return hresult_error(*failure);
  auto id = strings_.find(app_identifier.id());
  if (id == strings_.end()) return hresult_error(e_invalidarg);
  // The notifier keeps the app identifier's text, which show later records.
  return ToastNotifier(*this, mint_object(RuntimeKind::Notifier, id->second));
}

HResultOr<NotificationSetting> TestToastRuntime::notifier_setting(const ToastNotifier& notifier) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::NotifierSetting)) return hresult_error(*failure);
  // Any live object id passes this check, whatever its kind.
  if (!objects_.contains(notifier.id())) return hresult_error(e_invalidarg);
  // Returns whatever set_setting stored, cast without range checks; it starts at 0.
  return static_cast<NotificationSetting>(setting_);
}

HResult TestToastRuntime::show(const ToastNotifier& notifier, const ToastNotification& toast) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::Show)) return *failure;
  auto by = objects_.find(notifier.id());
  auto shown = objects_.find(toast.id());
  if (by == objects_.end() || shown == objects_.end()) return e_invalidarg;
  // Records the toast's XML and the notifier's app identifier, in the order shows happen.
  shown_.push_back(ShownToast{shown->second.text, by->second.text});
  return s_ok;
}

HResultOr<ToastNotificationHistory> TestToastRuntime::history() {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::History)) return hresult_error(*failure);
  // Each call mints a new history object that stays live until released.
  return ToastNotificationHistory(*this, mint_object(RuntimeKind::History, ""));
}

HResult TestToastRuntime::clear_with_id(const ToastNotificationHistory& history, const HString& app_identifier) {
  std::lock_guard lock(mutex_);
  if (auto failure = enter(ToastCall::ClearWithId)) return *failure;
  auto id = strings_.find(app_identifier.id());
  // Records the app identifier's text, not the history id.
  if (!objects_.contains(history.id()) || id == strings_.end()) return e_invalidarg;
  cleared_.push_back(id->second);
  return s_ok;
}

void TestToastRuntime::release_hstring(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // Logged even for an id that is not live. Erasing an unknown id changes nothing, so a second
  // release only adds a log entry.
  calls_.push_back("release string");
  strings_.erase(id);
}

void TestToastRuntime::release_com(RuntimeKind kind, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // kind only labels the log entry; the erase is by id alone.
  calls_.push_back("release " + std::string(kind_name(kind)));
  objects_.erase(id);
}

}  // namespace zun::host::testing
