#!/usr/bin/python3
"""Stand-ins for the desktop's services on the private session bus, and for
the machine's on a test's own system bus.

  notifications: org.freedesktop.Notifications that records every call as one
      JSON line in $ZUN_E2E_RECORD; `gdbus call ... InvokeDefault <id>` on the
      same object makes it raise ActionInvoked(id, "default") as a click would.
  watcher: org.kde.StatusNotifierWatcher that records each registered item's
      Id, Title, ToolTip title, ItemIsMenu, IconName and menu labels (read over
      D-Bus) whenever it registers or signals a change.
  launcher: a dock's side of com.canonical.Unity.LauncherEntry, a monitor
      that records every Update signal on the bus: its app URI and properties.
  portal: org.freedesktop.portal.Settings answering org.freedesktop.appearance
      color-scheme ($ZUN_E2E_COLOR_SCHEME, 0 when unset); `gdbus call ...
      Change <value>` on the same object changes it and raises SettingChanged.
  filemanager: org.freedesktop.FileManager1 that records every ShowItems call.
  network (system bus): NetworkManager's State and Connectivity, as GIO's
      network monitor reads them, from $ZUN_E2E_NETWORK_STATE (70: connected);
      `org.zun.e2e.Control.SetState <state>` changes them and signals it.
  login (system bus): logind's manager; `org.zun.e2e.Control.Suspend` raises
      PrepareForSleep(true) and, a moment later, PrepareForSleep(false).

Run with the system's Python (python3-gi): /usr/bin/python3 desktop_standins.py <role>.
"""
import json
import os
import sys

import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

RECORD = os.environ.get("ZUN_E2E_RECORD", "/dev/stdout")


def record(entry):
    with open(RECORD, "a") as out:
        out.write(json.dumps(entry) + "\n")


NOTIFICATIONS_XML = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
  <method name="InvokeDefault"><arg type="u" direction="in"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>"""


def serve_notifications(connection):
    capabilities = os.environ.get("ZUN_E2E_CAPABILITIES", "actions,body,body-markup").split(",")
    state = {"next": 1, "open": set()}

    def on_call(conn, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "Notify":
            app, _, _, summary, body, actions, hints, _ = args
            nid = state["next"]
            state["next"] += 1
            state["open"].add(nid)
            record({"call": "Notify", "id": nid, "app_name": app, "summary": summary, "body": body,
                    "actions": actions, "desktop_entry": hints.get("desktop-entry")})
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            nid = args[0]
            record({"call": "CloseNotification", "id": nid})
            if nid in state["open"]:
                state["open"].discard(nid)
                conn.emit_signal(None, path, interface, "NotificationClosed", GLib.Variant("(uu)", (nid, 3)))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("zun-e2e", "test", "0", "1.2")))
        elif method == "InvokeDefault":
            conn.emit_signal(None, path, interface, "ActionInvoked", GLib.Variant("(us)", (args[0], "default")))
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, on_call, None, None)
    return "org.freedesktop.Notifications"


WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""


def menu_labels(connection, owner, menu_path):
    reply = connection.call_sync(owner, menu_path, "com.canonical.dbusmenu", "GetLayout",
                                 GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 3000, None)
    _, (_, _, children) = reply.unpack()
    return [[child[0], child[1].get("label")] for child in children if child[1].get("visible", True)]


def describe(connection, owner, path):
    def prop(name):
        value = connection.call_sync(owner, path, "org.freedesktop.DBus.Properties", "Get",
                                     GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                                     None, Gio.DBusCallFlags.NONE, 3000, None)
        return value.unpack()[0]

    entry = {"owner": owner, "id": prop("Id"), "title": prop("Title"), "icon": prop("IconName"),
             "status": prop("Status"), "menu_path": prop("Menu"), "tooltip": prop("ToolTip")[2],
             "item_is_menu": prop("ItemIsMenu")}
    entry["menu"] = menu_labels(connection, owner, entry["menu_path"])
    return entry


def serve_watcher(connection):
    items = []

    def watch_item(owner, path):
        def on_signal(conn, sender, obj, interface, signal, params):
            GLib.timeout_add(100, lambda: record(describe(conn, owner, path)) and False)
        connection.signal_subscribe(owner, "org.kde.StatusNotifierItem", None, path, None,
                                    Gio.DBusSignalFlags.NONE, on_signal)

    def on_call(conn, sender, path, interface, method, params, invocation):
        (service,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            owner, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(owner + item_path)
            watch_item(owner, item_path)
            conn.emit_signal(None, path, interface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (owner + item_path,)))
            GLib.timeout_add(200, lambda: record(describe(conn, owner, item_path)) and False)
        invocation.return_value(None)

    def on_get(conn, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)
    return "org.kde.StatusNotifierWatcher"


def monitor_launcher_entries(connection):
    def on_update(conn, sender, path, interface, signal, params):
        app_uri, properties = params.unpack()
        record({"signal": signal, "app_uri": app_uri, "properties": properties})

    connection.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                Gio.DBusSignalFlags.NONE, on_update)
    # Docks own no fixed name; this one owns a name of its own only to report ready.
    return "org.zun.e2e.LauncherMonitor"


PORTAL_XML = """
<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="Change"><arg type="u" direction="in"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""
APPEARANCE = ("org.freedesktop.appearance", "color-scheme")


def serve_portal(connection):
    state = {"scheme": int(os.environ.get("ZUN_E2E_COLOR_SCHEME", "0"))}

    def on_call(conn, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method in ("Read", "ReadOne"):
            record({"call": method, "key": list(args)})
            if tuple(args) != APPEARANCE:
                return invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such key")
            value = GLib.Variant("u", state["scheme"])
            # Read wraps the value once more than ReadOne, as the real portal does.
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value) if method == "Read" else value,)))
        elif method == "Change":
            state["scheme"] = args[0]
            conn.emit_signal(None, path, interface, "SettingChanged",
                             GLib.Variant("(ssv)", (*APPEARANCE, GLib.Variant("u", args[0]))))
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML).interfaces[0]
    connection.register_object("/org/freedesktop/portal/desktop", info, on_call,
                               lambda *_: GLib.Variant("u", 2), None)
    return "org.freedesktop.portal.Desktop"


FILE_MANAGER_XML = """
<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""


def serve_file_manager(connection):
    def on_call(conn, sender, path, interface, method, params, invocation):
        uris, _ = params.unpack()
        record({"call": method, "uris": uris})
        invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER_XML).interfaces[0]
    connection.register_object("/org/freedesktop/FileManager1", info, on_call, None, None)
    return "org.freedesktop.FileManager1"


CONTROL_XML = """
<node><interface name="org.zun.e2e.Control">
  <method name="SetState"><arg type="u" direction="in"/></method>
  <method name="Suspend"/>
</interface></node>"""

NETWORK_XML = """
<node><interface name="org.freedesktop.NetworkManager">
  <property name="State" type="u" access="read"/>
  <property name="Connectivity" type="u" access="read"/>
  <signal name="PropertiesChanged"><arg type="a{sv}"/></signal>
</interface></node>"""

NM_CONNECTED_GLOBAL, NM_CONNECTIVITY_NONE, NM_CONNECTIVITY_FULL = 70, 1, 4


def serve_network(connection):
    path, interface = "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager"
    state = {"State": int(os.environ.get("ZUN_E2E_NETWORK_STATE", NM_CONNECTED_GLOBAL))}

    def properties():
        full = state["State"] == NM_CONNECTED_GLOBAL
        return {"State": GLib.Variant("u", state["State"]),
                "Connectivity": GLib.Variant("u", NM_CONNECTIVITY_FULL if full else NM_CONNECTIVITY_NONE)}

    def on_get(conn, sender, obj, iface, name):
        return properties()[name]

    def on_control(conn, sender, obj, iface, method, params, invocation):
        (state["State"],) = params.unpack()
        # The standard change signal updates a client's cache; the service's
        # own signal of the same name is what GIO's monitor acts on.
        conn.emit_signal(None, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                         GLib.Variant("(sa{sv}as)", (interface, properties(), [])))
        conn.emit_signal(None, path, interface, "PropertiesChanged", GLib.Variant("(a{sv})", (properties(),)))
        record({"state": state["State"]})
        invocation.return_value(None)

    connection.register_object(path, Gio.DBusNodeInfo.new_for_xml(NETWORK_XML).interfaces[0], None, on_get, None)
    connection.register_object(path, Gio.DBusNodeInfo.new_for_xml(CONTROL_XML).interfaces[0], on_control, None, None)
    return interface


LOGIN_XML = """
<node><interface name="org.freedesktop.login1.Manager">
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface></node>"""


def serve_login(connection):
    path, interface = "/org/freedesktop/login1", "org.freedesktop.login1.Manager"

    def sleep_signal(going):
        connection.emit_signal(None, path, interface, "PrepareForSleep", GLib.Variant("(b)", (going,)))
        record({"PrepareForSleep": going})
        return False

    def on_control(conn, sender, obj, iface, method, params, invocation):
        sleep_signal(True)
        GLib.timeout_add(300, sleep_signal, False)
        invocation.return_value(None)

    connection.register_object(path, Gio.DBusNodeInfo.new_for_xml(LOGIN_XML).interfaces[0], None, None, None)
    connection.register_object(path, Gio.DBusNodeInfo.new_for_xml(CONTROL_XML).interfaces[0], on_control, None, None)
    return "org.freedesktop.login1"


SYSTEM_ROLES = {"network": serve_network, "login": serve_login}


def main():
    role = sys.argv[1]
    bus = Gio.BusType.SYSTEM if role in SYSTEM_ROLES else Gio.BusType.SESSION
    connection = Gio.bus_get_sync(bus, None)
    name = {"notifications": serve_notifications, "watcher": serve_watcher,
            "launcher": monitor_launcher_entries, "portal": serve_portal,
            "filemanager": serve_file_manager, **SYSTEM_ROLES}[role](connection)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: record({"ready": role}), lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
