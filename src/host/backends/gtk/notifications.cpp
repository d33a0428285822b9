/*
 * Implements the toast runtime over the freedesktop notification service on the session bus.
 * Texts, documents, toasts, notifiers and histories all live in one id-keyed variant map under a
 * single mutex, and find fetches them by kind, so a handle of the wrong kind fails with e_fail.
 * show turns a loaded toast into a Notify call and records the server's notification id in shown_.
 * The bus signal handler later uses shown_ to route a click to on_activated, on_clicked or the
 * default link handler. bus() creates the connection, its signal subscription and the name-owner
 * watch together on first use, and the destructor removes them.
 */
#include "host/backends/gtk/notifications.h"

#include <gio/gio.h>

#include <vector>

#include "host/backends/gtk/opener.h"

namespace zun::host::gtk {

namespace {

// The well-known name is also used as the interface name in call and as the interface filter of
// the signal subscription; the subscription filters no sender.
constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
// Bounds each synchronous call, so a server that does not answer stalls the calling thread for at
// most five seconds.
constexpr int call_timeout_ms = 5000;

// Calls a method of the notification service; nullptr on any failure.
GVariant* call(GDBusConnection* bus, const char* method, GVariant* parameters, const char* reply_type) {
  // The error's details are discarded: a null reply is the only failure callers see, and that
  // includes a reply whose type differs from reply_type, which GDBus reports as an error. Floating
  // parameters built with g_variant_new are consumed by the call.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, service, object_path, service, method, parameters,
                                                G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                                call_timeout_ms, nullptr, &error);
  g_clear_error(&error);
  return reply;
}

// GDBus trampoline; self is the FreedesktopToasts registered in bus(). The connection, path and
// interface arguments are ignored because the subscription has already filtered on path and
// interface.
void on_bus_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
                   GVariant* parameters, gpointer self) {
  static_cast<FreedesktopToasts*>(self)->on_signal(sender, member, parameters);
}

// Keeps service_owner_ equal to the unique name that currently owns the service, so on_signal can
// compare senders against it.
void on_owner_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  static_cast<FreedesktopToasts*>(self)->set_service_owner(owner);
}

// An empty owner makes on_signal drop every signal until a new owner appears.
void on_owner_vanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<FreedesktopToasts*>(self)->set_service_owner("");
}

}  // namespace

FreedesktopToasts::FreedesktopToasts() = default;

// Without bus_, bus() never connected, so there is no watch or subscription to remove. Both hold
// this as user data, so they are removed before the connection is released.
FreedesktopToasts::~FreedesktopToasts() {
  if (!bus_) return;
  if (owner_watch_) g_bus_unwatch_name(owner_watch_);
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

// The callbacks are stored under the mutex; on_signal copies them under the same lock before
// calling them.
void FreedesktopToasts::set_on_activated(OnActivated on_activated) {
  std::lock_guard lock(mutex_);
  on_activated_ = std::move(on_activated);
}

void FreedesktopToasts::set_on_clicked(OnClicked on_clicked) {
  std::lock_guard lock(mutex_);
  on_clicked_ = std::move(on_clicked);
}

// Returns a copy made under the lock, so the caller can keep using it after an unlock or a
// concurrent release. Gives nullopt for an unknown id or one holding another kind.
template <class T>
std::optional<T> FreedesktopToasts::find(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto found = objects_.find(id);
  if (found == objects_.end() || !std::holds_alternative<T>(found->second)) return std::nullopt;
  return std::get<T>(found->second);
}

// Ids start at 1 and only grow, so a released id is never handed out again.
std::uint64_t FreedesktopToasts::add(Object object) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  objects_.emplace(id, std::move(object));
  return id;
}

// On success the subscription and the owner watch are set up in the same locked step, so a
// non-null bus_ always comes with both registrations.
GDBusConnection* FreedesktopToasts::bus() {
  std::lock_guard lock(mutex_);
  if (bus_) return bus_;
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  g_clear_error(&error);
  if (!bus_) return nullptr;  // tried again next time: the bus may come later
  // The bus going away must not end the program.
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  // Signals are dispatched in the subscribing thread's default context. The
  // UI thread and the host's task threads push no context of their own, so
  // that is the global default context, which the UI loop runs. (Pushing it
  // from a task thread is not allowed: only the loop's own thread owns it.)
  subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, service, nullptr, object_path, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &on_bus_signal, this, nullptr);
  // Any peer can send us a signal that claims the service's interface; only
  // the connection that owns the service's name is believed.
  owner_watch_ = g_bus_watch_name_on_connection(bus_, service, G_BUS_NAME_WATCHER_FLAGS_NONE, &on_owner_appeared,
                                                &on_owner_vanished, this, nullptr);
  return bus_;
}

// Caches the answer only after GetCapabilities succeeds; a failed call returns false uncached, so
// the next show asks again. The lock is not held during the bus call, so two threads may both ask,
// and the later answer is the one kept.
bool FreedesktopToasts::server_has_body_markup(GDBusConnection* connection) {
  {
    std::lock_guard lock(mutex_);
    if (body_markup_) return *body_markup_;
  }
  GVariant* reply = call(connection, "GetCapabilities", nullptr, "(as)");
  if (!reply) return false;
  bool markup = false;
  GVariantIter* capabilities = nullptr;
  const gchar* capability = nullptr;
  // "(as)" yields a new iterator that must be freed; "&s" in the loop borrows each string only
  // until the next step.
  g_variant_get(reply, "(as)", &capabilities);
  while (g_variant_iter_loop(capabilities, "&s", &capability)) markup = markup || g_str_equal(capability, "body-markup");
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  std::lock_guard lock(mutex_);
  body_markup_ = markup;
  return markup;
}

// Wraps a copy of the text as a Text object; release_hstring erases it by id.
HResultOr<HString> FreedesktopToasts::make_hstring(std::string_view text) {
  return HString(*this, add(Text{std::string(text)}));
}

HResultOr<XmlDocument> FreedesktopToasts::create_xml_document() { return XmlDocument(*this, add(Document{})); }

// Both handles are checked before the unlocked parse. The document is then looked up again under
// the lock, because it may have been released meanwhile. A failed parse leaves the document as it
// was.
HResult FreedesktopToasts::load_xml(const XmlDocument& document, const HString& xml) {
  std::optional<Text> text = find<Text>(xml.id());
  if (!text || !find<Document>(document.id())) return e_fail;
  std::optional<ToastContent> content = parse_toast_xml(text->value);
  if (!content) return e_fail;
  std::lock_guard lock(mutex_);
  auto found = objects_.find(document.id());
  if (found == objects_.end()) return e_fail;
  found->second = Document{std::move(content)};
  return s_ok;
}

// Only a loaded document whose root is "toast" qualifies. The toast keeps its own copy of the
// content, so a later load_xml on the document does not change it.
HResultOr<ToastNotification> FreedesktopToasts::create_toast_notification(const XmlDocument& document) {
  std::optional<Document> loaded = find<Document>(document.id());
  if (!loaded || !loaded->content || loaded->content->root != "toast") return hresult_error(e_fail);
  return ToastNotification(*this, add(Toast{*loaded->content}));
}

// An empty identifier is rejected, because show uses it as the desktop-entry hint and as the
// fallback application name.
HResultOr<ToastNotifier> FreedesktopToasts::create_toast_notifier_with_id(const HString& app_identifier) {
  std::optional<Text> id = find<Text>(app_identifier.id());
  if (!id || id->value.empty()) return hresult_error(e_fail);
  return ToastNotifier(*this, add(Notifier{id->value}));
}

// Any answer to GetServerInformation counts as Enabled, and its contents are ignored.
HResultOr<NotificationSetting> FreedesktopToasts::notifier_setting(const ToastNotifier& notifier) {
  if (!find<Notifier>(notifier.id())) return hresult_error(e_fail);
  GDBusConnection* connection = bus();
  GVariant* reply = connection ? call(connection, "GetServerInformation", nullptr, "(ssss)") : nullptr;
  if (!reply) return NotificationSetting::DisabledForApplication;  // nobody would show a toast
  g_variant_unref(reply);
  return NotificationSetting::Enabled;
}

// Sends Notify with replaces_id 0, so each call makes a new notification. The arguments are an
// empty icon, the title as summary, one "default" action, the identifier as desktop-entry hint and
// expire timeout -1, which leaves the timeout to the server.
HResult FreedesktopToasts::show(const ToastNotifier& notifier, const ToastNotification& toast) {
  std::optional<Notifier> target = find<Notifier>(notifier.id());
  std::optional<Toast> shown = find<Toast>(toast.id());
  if (!target || !shown) return e_fail;
  GDBusConnection* connection = bus();
  if (!connection) return e_fail;
  const ToastContent& content = shown->content;
  // Servers with body markup would read the body as markup; it is plain text.
  gchar* body = server_has_body_markup(connection) ? g_markup_escape_text(content.body().c_str(), -1)
                                                     : g_strdup(content.body().c_str());
  // Actions are key and label pairs; a click on the notification body invokes the "default" key
  // that on_signal looks for.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(target->app_identifier.c_str()));
  // May be null when the process never set an application name; the notifier's identifier names
  // the app then.
  const char* app_name = g_get_application_name();
  // Passing the builders to g_variant_new ends them, and the call consumes the floating tuple.
  GVariant* reply = call(connection, "Notify",
                         g_variant_new("(susssasa{sv}i)", app_name ? app_name : target->app_identifier.c_str(), 0u,
                                       "", content.title().c_str(), body, &actions, &hints, -1),
                         "(u)");
  // g_variant_new copied the string, so the body can be freed whatever the reply was.
  g_free(body);
  if (!reply) return e_fail;
  uint32_t id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  // A protocol toast stores its launch string as link with no arguments. Any other toast stores it
  // as arguments with an empty link, which on_signal reads as "not protocol". A server id that
  // comes back again overwrites the older entry.
  const bool protocol = content.activation_type == "protocol";
  std::lock_guard lock(mutex_);
  shown_[id] = Shown{target->app_identifier, protocol ? content.launch : std::string(),
                     protocol ? std::string() : content.launch};
  return s_ok;
}

// A History object carries no data; it only gives clear_with_id a handle to check.
HResultOr<ToastNotificationHistory> FreedesktopToasts::history() {
  return ToastNotificationHistory(*this, add(History{}));
}

// Collects matching ids under the lock, then closes each one with the lock released, so a slow bus
// call does not block signal handling. Returns s_ok without connecting when nothing matches. A
// failed close still erases the entry.
HResult FreedesktopToasts::clear_with_id(const ToastNotificationHistory& history, const HString& app_identifier) {
  std::optional<Text> app = find<Text>(app_identifier.id());
  if (!app || !find<History>(history.id())) return e_fail;
  std::vector<uint32_t> ids;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, shown] : shown_)
      if (shown.app_identifier == app->value) ids.push_back(id);
  }
  if (ids.empty()) return s_ok;
  GDBusConnection* connection = bus();
  if (!connection) return e_fail;
  for (uint32_t id : ids) {
    // A notification the user already closed answers an error; it is gone either way.
    if (GVariant* reply = call(connection, "CloseNotification", g_variant_new("(u)", id), "()")) g_variant_unref(reply);
    std::lock_guard lock(mutex_);
    shown_.erase(id);
  }
  return s_ok;
}

// Erasing an unknown id does nothing, so releasing twice has no effect.
void FreedesktopToasts::release_hstring(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  objects_.erase(id);
}

// The kind is ignored: every object shares one id space, so the id alone identifies it.
void FreedesktopToasts::release_com(RuntimeKind, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  objects_.erase(id);
}

// Called from the owner watch; the std::string keeps its own copy of the name.
void FreedesktopToasts::set_service_owner(const char* owner) {
  std::lock_guard lock(mutex_);
  service_owner_ = owner;
}

// The owner is compared under the lock but the signal is handled after unlocking, so an owner
// change racing with one signal can let that single signal through or drop it.
void FreedesktopToasts::on_signal(const char* sender, const char* member, GVariant* parameters) {
  {
    std::lock_guard lock(mutex_);
    if (service_owner_.empty() || !sender || service_owner_ != sender) return;
  }
  uint32_t id = 0;
  // Forgets the notification whatever the close reason; an id that is not ours is simply absent
  // from shown_.
  if (g_str_equal(member, "NotificationClosed") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    std::lock_guard lock(mutex_);
    shown_.erase(id);
    return;
  }
  // Only ActionInvoked with the "default" key counts as a click; other action keys and malformed
  // parameters are ignored.
  if (!g_str_equal(member, "ActionInvoked") || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &action);
  if (!g_str_equal(action, "default")) return;
  // The entry and both callbacks are copied under the lock and called after unlocking. Because
  // std::mutex is not recursive, a callback can then call back into this object, such as show,
  // without deadlocking.
  Shown clicked;
  OnActivated on_activated;
  OnClicked on_clicked;
  {
    std::lock_guard lock(mutex_);
    auto found = shown_.find(id);
    if (found == shown_.end()) return;  // another program's notification
    clicked = found->second;
    on_activated = on_activated_;
    on_clicked = on_clicked_;
  }
  // An empty link marks a toast that was not a protocol toast, and its arguments go to on_clicked,
  // possibly as an empty string. With no on_clicked set, the click does nothing.
  const std::string& link = clicked.link;
  if (link.empty()) {
    if (on_clicked) on_clicked(clicked.arguments);
    return;
  }
  // The failure status of open_with_default_handler is discarded; a link that cannot be opened is
  // dropped silently.
  if (on_activated) {
    on_activated(link);
  } else {
    // Nobody takes links in-process: open it as the desktop would, through the
    // registered scheme handler, which reaches the running instance.
    (void)open_with_default_handler(link);
  }
}

}  // namespace zun::host::gtk
