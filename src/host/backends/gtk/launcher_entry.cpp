#include "host/backends/gtk/launcher_entry.h"

#include <gio/gio.h>

namespace zun::host::gtk {

namespace {

constexpr const char* interface_name = "com.canonical.Unity.LauncherEntry";
// Listeners take the signal from any object; this path is the program's own.
constexpr const char* object_path = "/com/tarnwelldata/zun/LauncherEntry";

// The Update signal's parameters, (sa{sv}), as a floating reference.
GVariant* launcher_update(const std::string& desktop_id, uint32_t count) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  const std::string uri = "application://" + desktop_id;
  return g_variant_new("(sa{sv})", uri.c_str(), &properties);
}

}  // namespace

LauncherEntry::~LauncherEntry() {
  if (bus_) g_object_unref(bus_);
}

void LauncherEntry::send_count(const std::string& desktop_id, uint32_t count) {
  if (bus_ && g_dbus_connection_is_closed(bus_)) {
    g_object_unref(bus_);
    bus_ = nullptr;
  }
  if (!bus_) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    // The bus going away must not end the program.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
  }
  (void)g_dbus_connection_emit_signal(bus_, nullptr, object_path, interface_name, "Update",
                                      launcher_update(desktop_id, count), nullptr);
}

}  // namespace zun::host::gtk
