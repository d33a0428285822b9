/*
 * Publishes a tray item with a menu on the session D-Bus through the StatusNotifierItem and
 * dbusmenu interfaces. The constructor watches the watcher's well-known name. When the name gets
 * an owner, State exports both objects on that connection, subscribes to the watcher's signals and
 * registers the item by object path, then asks whether a host is registered and reports the answer
 * through on_hosted. When the name loses its owner, pending calls are cancelled and the item is
 * reported unhosted. Hosts' property reads and method calls arrive through two vtables that take
 * State as user data. Menu calls are answered by DbusMenu, and the items they report clicked go to
 * on_clicked.
 */
#include "host/backends/gtk/status_notifier.h"

#include <gio/gio.h>

#include <optional>
#include <string_view>

#include "host/backends/gtk/dbus_menu.h"

namespace zun::host::gtk {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
// Base of the item's object path. The escaped id is appended to it, and the menu lives at <item
// path>/Menu.
constexpr const char* item_paths = "/com/tarnwelldata/zun/StatusNotifierItem/";

// Interface data for both exported objects. GDBus checks incoming calls and property reads against
// it, so only the methods and properties listed here reach the vtable handlers below.
constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// Parsed once and kept for the process's life.
GDBusInterfaceInfo* interface_info(const char* name) {
  // A function-local static, so the XML is parsed on the first call only and the lookups share one
  // node.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  return g_dbus_node_info_lookup_interface(node, name);
}

// Cancelling watcher_calls makes its callbacks run with G_IO_ERROR_CANCELLED. They must then not
// touch State, which may already be destroyed.
bool is_cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

// Holds what the GDBus callbacks need. It lives on the heap behind state_, so the address given to
// GLib as user data stays fixed.
struct StatusNotifierItem::State {
  State(const std::string& id, std::vector<MenuItemSpec> items, std::string title, IconName icon,
        OnClicked on_clicked, OnHosted on_hosted)
      : id(id), title(std::move(title)), icon(std::move(icon)), menu(std::move(items)),
        on_clicked(std::move(on_clicked)), on_hosted(std::move(on_hosted)) {
    // Characters not allowed in an object path are escaped, so an id "my-app" becomes "my_2dapp".
    gchar* escaped = g_dbus_escape_object_path(id.c_str());
    path = item_paths + std::string(escaped);
    g_free(escaped);
    menu_path = path + "/Menu";
  }

  // forget_watcher runs before unexport because the signal subscription belongs to bus, which
  // unexport releases.
  ~State() {
    forget_watcher();
    unexport();
  }

  // on_hosted is called only on a change. hosted starts empty, so the first answer, true or false,
  // is always reported.
  void set_hosted(bool now) {
    if (hosted == now) return;
    hosted = now;
    on_hosted(now);
  }

  // Exports the item and its menu on `connection`, moving them off the one
  // they were on, if any; false when either cannot be exported.
  bool export_on(GDBusConnection* connection) {
    // Registers only when the connection differs, so a watcher that reappears on the same bus
    // reuses the objects already there. If registration failed on that bus, the ids stay 0 and
    // this keeps returning false. The added reference keeps the connection alive while objects are
    // registered on it.
    if (connection != bus) {
      unexport();
      bus = G_DBUS_CONNECTION(g_object_ref(connection));
      // The bus going away must not end the program.
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      item_object = g_dbus_connection_register_object(bus, path.c_str(), interface_info(item_interface),
                                                      &item_vtable, this, nullptr, nullptr);
      menu_object = g_dbus_connection_register_object(bus, menu_path.c_str(), interface_info(menu_interface),
                                                      &menu_vtable, this, nullptr, nullptr);
    }
    return item_object && menu_object;
  }

  // Does nothing before the first export. It clears both ids and drops bus, so the next export_on
  // registers afresh.
  void unexport() {
    if (!bus) return;
    if (item_object) g_dbus_connection_unregister_object(bus, item_object);
    if (menu_object) g_dbus_connection_unregister_object(bus, menu_object);
    item_object = menu_object = 0;
    g_clear_object(&bus);
  }

  // Called with the watcher's unique name each time the watched name gets an owner. Signals are
  // subscribed by that unique name, so only this owner's signals are heard.
  void watcher_appeared(GDBusConnection* connection, const char* owner) {
    forget_watcher();
    if (!export_on(connection)) return set_hosted(false);
    watcher_owner = owner;
    watcher_calls = g_cancellable_new();
    watcher_signals = g_dbus_connection_signal_subscribe(bus, owner, watcher_name, nullptr, watcher_path, nullptr,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, this, nullptr);
    // Registered by object path: the watcher takes the sender as the item's bus name.
    g_dbus_connection_call(bus, owner, watcher_path, watcher_name, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", path.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, watcher_calls,
                           on_registered, this);
  }

  // No watcher means no host shows the item. The objects stay exported, so a returning watcher on
  // the same bus only needs a new registration.
  void watcher_vanished() {
    forget_watcher();
    set_hosted(false);
  }

  // Cancelling before dropping the reference lets pending callbacks see the cancellation.
  // watcher_signals is set only after a successful export_on, so bus is non-null when it is
  // unsubscribed.
  void forget_watcher() {
    if (watcher_calls) {
      g_cancellable_cancel(watcher_calls);
      g_clear_object(&watcher_calls);
    }
    if (watcher_signals) g_dbus_connection_signal_unsubscribe(bus, watcher_signals);
    watcher_signals = 0;
    watcher_owner.clear();
  }

  // Reads IsStatusNotifierHostRegistered through the standard Properties interface. The call uses
  // watcher_calls, so the answer is dropped if the watcher goes meanwhile.
  void ask_whether_hosted() {
    g_dbus_connection_call(bus, watcher_owner.c_str(), watcher_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, watcher_calls, on_hosted_answer, this);
  }

  // Sent with no destination. It is a no-op while nothing is exported; the fields still change,
  // and hosts read them once the item is registered.
  void emit(const char* signal) {
    if (item_object)
      (void)g_dbus_connection_emit_signal(bus, nullptr, path.c_str(), item_interface, signal, nullptr, nullptr);
  }

  // A failed registration means no host will show the item. A success does not prove a host
  // exists, hence the follow-up question.
  static void on_registered(GObject* connection, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
    const bool cancelled = is_cancelled(error);
    g_clear_error(&error);
    if (cancelled) return;  // the watcher went, and maybe the item too
    auto* self = static_cast<State*>(data);
    if (!reply) return self->set_hosted(false);
    g_variant_unref(reply);
    self->ask_whether_hosted();
  }

  // A failure or a non-boolean value counts as not hosted; a reply (<true>) gives true.
  static void on_hosted_answer(GObject* connection, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
    const bool cancelled = is_cancelled(error);
    g_clear_error(&error);
    if (cancelled) return;
    bool registered = false;
    if (reply) {
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    static_cast<State*>(data)->set_hosted(registered);
  }

  // The subscription takes every member of the watcher's interface and path, so any signal other
  // than these two is ignored.
  static void on_watcher_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                GVariant*, gpointer data) {
    auto* self = static_cast<State*>(data);
    std::string_view name = signal;
    if (name == "StatusNotifierHostRegistered") self->set_hosted(true);
    // Not every watcher has this one; those that have it may still have other hosts.
    if (name == "StatusNotifierHostUnregistered") self->ask_whether_hosted();
  }

  // Each read is built from the current fields, so after set_title the next read gives the new
  // title. icon is called at every read.
  static GVariant* item_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                 GError**, gpointer data) {
    const State& self = *static_cast<State*>(data);
    std::string_view property = name;
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string(self.id.c_str());
    if (property == "Title") return g_variant_new_string(self.title.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    if (property == "IconName") return g_variant_new_string(self.icon().c_str());
    if (property == "IconThemePath") return g_variant_new_string("");
    if (property == "ItemIsMenu") return g_variant_new_boolean(TRUE);
    if (property == "Menu") return g_variant_new_object_path(self.menu_path.c_str());
    // The one left, ToolTip: no icon of its own, the title, no text below it.
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         self.title.c_str(), "");
  }

  // The item has no action but its menu's: a click shows the menu (ItemIsMenu).
  // A host that activates it anyway is answered with an error, which hosts
  // take as their cue to show the menu instead; the other calls do nothing.
  static void item_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                        GDBusMethodInvocation* invocation, gpointer) {
    if (std::string_view(method) == "Activate")
      return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                        "the item is its menu");
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Values are fixed. GDBus passes only properties named in the introspection, so after three
  // checks only IconThemePath is left, answered with an empty array.
  static GVariant* menu_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                 GError**, gpointer) {
    std::string_view property = name;
    if (property == "Version") return g_variant_new_uint32(3);
    if (property == "TextDirection") return g_variant_new_string("ltr");
    if (property == "Status") return g_variant_new_string("normal");
    return g_variant_new_strv(nullptr, 0);  // the one left, IconThemePath
  }

  // DbusMenu decides which methods it answers and which items a call clicked. The reply is sent
  // before any click is handled, so the host gets its answer even when an action ends the item.
  static void menu_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<State*>(data);
    DbusMenu::Answer answer = self->menu.answer(method, parameters);
    if (!answer.reply)
      return g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                           answer.error.c_str());
    g_dbus_method_invocation_return_value(invocation, answer.reply);
    // A copy: an item's action (Quit) may end this item.
    OnClicked on_clicked = self->on_clicked;
    for (const std::string& item : answer.clicked) on_clicked(item);
  }

  // No setter: every property in the introspection data is read-only.
  static constexpr GDBusInterfaceVTable item_vtable{item_call, item_property, nullptr, {}};
  static constexpr GDBusInterfaceVTable menu_vtable{menu_call, menu_property, nullptr, {}};

  std::string id, path, menu_path, title;
  IconName icon;
  DbusMenu menu;
  OnClicked on_clicked;
  OnHosted on_hosted;
  std::optional<bool> hosted;  // unknown until the watcher, or its absence, is known
  // Id from g_bus_watch_name, removed in ~StatusNotifierItem.
  guint name_watch = 0;
  GDBusConnection* bus = nullptr;  // where the objects are exported
  // Registration ids, 0 while not exported; emit checks item_object.
  guint item_object = 0, menu_object = 0;
  std::string watcher_owner;             // the watcher's unique name, while there is one
  GCancellable* watcher_calls = nullptr;  // calls to that watcher, cancelled when it goes
  guint watcher_signals = 0;
};

// The watch is started only after state_ exists, because both lambdas use the raw State pointer.
StatusNotifierItem::StatusNotifierItem(const std::string& id, std::vector<MenuItemSpec> menu, std::string title,
                                       IconName icon, OnClicked on_clicked, OnHosted on_hosted)
    : state_(std::make_unique<State>(id, std::move(menu), std::move(title), std::move(icon), std::move(on_clicked),
                                     std::move(on_hosted))) {
  state_->name_watch = g_bus_watch_name(
      G_BUS_TYPE_SESSION, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection* connection, const char*, const char* owner, gpointer data) {
        static_cast<State*>(data)->watcher_appeared(connection, owner);
      },
      [](GDBusConnection*, const char*, gpointer data) { static_cast<State*>(data)->watcher_vanished(); },
      state_.get(), nullptr);
}

// The watch is removed before state_, a member, is destroyed after this body, so no appeared or
// vanished callback reaches a State that is going away.
StatusNotifierItem::~StatusNotifierItem() { g_bus_unwatch_name(state_->name_watch); }

// NewToolTip is emitted as well because the tooltip shows the title.
void StatusNotifierItem::set_title(std::string title) {
  state_->title = std::move(title);
  state_->emit("NewTitle");
  state_->emit("NewToolTip");
}

// Hosts fetch IconName again, which calls icon, so whatever icon returns must change before this
// is called.
void StatusNotifierItem::icon_changed() { state_->emit("NewIcon"); }

}  // namespace zun::host::gtk
