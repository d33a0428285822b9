/*
 * Makes GTK's dark preference follow the desktop's Settings portal, falling back to the theme's
 * preference as read at start. follow_desktop subscribes to the portal's SettingChanged signal for
 * the appearance namespace and watches the portal's bus name. Each time the name appears,
 * read_portal sends an asynchronous Read. Its reply and every matching change signal pass through
 * scheme_value into apply. When the name vanishes, apply gets nullopt, which restores the theme's
 * value.
 */
#include "host/backends/gtk/color_scheme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace zun::host::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr int read_timeout_ms = 3000;

// The portal wraps the value in one variant, older versions of Read in two.
std::optional<std::uint32_t> scheme_value(GVariant* value) {
  // Takes its own reference so that the loop can drop every layer alike; for example, v(v(u 1)) is
  // unwrapped twice to the u 1.
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  std::optional<std::uint32_t> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return scheme;
}

void on_read(GObject* bus, GAsyncResult* result, gpointer self) {
  // Errors are dropped, including a read cancelled by the destructor, whose finish yields no
  // reply.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply) return;  // no portal, or one without the key: the theme decides
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  static_cast<ColorScheme*>(self)->apply(scheme_value(value));
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer self) {
  // The format string below assumes this exact type, so any other shape is ignored.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name, &key, &value);
  if (g_str_equal(name, appearance) && g_str_equal(key, color_scheme_key))
    static_cast<ColorScheme*>(self)->apply(scheme_value(value));
  g_variant_unref(value);
}

}  // namespace

bool prefers_dark(std::optional<std::uint32_t> portal_value, bool theme_prefers_dark) {
  // An empty optional equals neither value, so no answer and NoPreference (0) both fall to the
  // theme; for example, 1 gives dark, and 0 with a dark theme gives dark.
  if (portal_value == static_cast<std::uint32_t>(PortalColorScheme::PreferDark)) return true;
  if (portal_value == static_cast<std::uint32_t>(PortalColorScheme::PreferLight)) return false;
  return theme_prefers_dark;
}

ColorScheme::~ColorScheme() {
  // A null bus_ means follow_desktop stopped early, before reading_, subscription_ or watch_ were
  // set.
  if (!bus_) return;
  g_cancellable_cancel(reading_);
  g_object_unref(reading_);
  if (watch_) g_bus_unwatch_name(watch_);
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

void ColorScheme::follow_desktop() {
  settings_ = gtk_settings_get_default();
  if (!settings_) return;
  gboolean dark = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &dark, nullptr);
  // Captured once, before apply ever writes the property, so later fallbacks restore the start
  // value rather than apply's own earlier result.
  theme_prefers_dark_ = dark != FALSE;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  // Otherwise a closed session bus would end the whole process.
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  reading_ = g_cancellable_new();
  subscription_ = g_dbus_connection_signal_subscribe(bus_, portal_name, settings_interface, "SettingChanged",
                                                     portal_path, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &on_setting_changed, this, nullptr);
  // A portal that starts (or starts again) after the program is read then.
  watch_ = g_bus_watch_name_on_connection(
      bus_, portal_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<ColorScheme*>(self)->read_portal();
      },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<ColorScheme*>(self)->apply(std::nullopt); },
      this, nullptr);
}

void ColorScheme::read_portal() {
  g_dbus_connection_call(bus_, portal_name, portal_path, settings_interface, "Read",
                         g_variant_new("(ss)", appearance, color_scheme_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, read_timeout_ms, reading_, &on_read, this);
}

void ColorScheme::apply(std::optional<std::uint32_t> portal_value) {
  if (!settings_) return;
  const gboolean dark = prefers_dark(portal_value, theme_prefers_dark_) ? TRUE : FALSE;
  gboolean now = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &now, nullptr);
  // Written only when it differs, so an unchanged preference is not set again.
  if (now != dark) g_object_set(settings_, "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace zun::host::gtk
