#include "host/backends/gtk/tray_indicator.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

// GtkStatusIcon is deprecated, and it is still the only way into an XEMBED tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

struct ZunTrayIndicator {
  AppIndicator parent;
};
struct ZunTrayIndicatorClass {
  AppIndicatorClass parent_class;
};

void show_icon(AppIndicator* indicator, GtkStatusIcon* icon) {
  const char* image = app_indicator_get_icon(indicator);
  if (!image) image = "application-x-executable";
  if (g_path_is_absolute(image))
    gtk_status_icon_set_from_file(icon, image);
  else
    gtk_status_icon_set_from_icon_name(icon, image);
}

void show_title(AppIndicator* indicator, GtkStatusIcon* icon) {
  const char* title = app_indicator_get_title(indicator);
  gtk_status_icon_set_title(icon, title ? title : "");
  gtk_status_icon_set_tooltip_text(icon, title);
}

void show_status(AppIndicator* indicator, GtkStatusIcon* icon) {
  gtk_status_icon_set_visible(icon, app_indicator_get_status(indicator) != APP_INDICATOR_STATUS_PASSIVE);
}

void on_new_icon(AppIndicator* indicator, gpointer icon) { show_icon(indicator, GTK_STATUS_ICON(icon)); }
void on_new_status(AppIndicator* indicator, const char*, gpointer icon) {
  show_status(indicator, GTK_STATUS_ICON(icon));
}
void on_title(GObject* indicator, GParamSpec*, gpointer icon) {
  show_title(APP_INDICATOR(indicator), GTK_STATUS_ICON(icon));
}

void on_click(GtkStatusIcon*, gpointer indicator) {
  if (GtkMenu* menu = app_indicator_get_menu(APP_INDICATOR(indicator))) gtk_menu_popup_at_pointer(menu, nullptr);
}
void on_popup_menu(GtkStatusIcon* icon, guint, guint, gpointer indicator) { on_click(icon, indicator); }

// Never renamed (gtk_status_icon_set_name): GTK unrealizes a realized status
// icon to rename it and shows it again, which unbalances its toplevel updates.
GtkStatusIcon* make_status_icon(AppIndicator* indicator) {
  // XEMBED trays are X11's; on Wayland GTK makes a status icon with no window
  // that warns at every image it is given.
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return nullptr;
  GtkStatusIcon* icon = gtk_status_icon_new();
  show_icon(indicator, icon);
  show_title(indicator, icon);
  show_status(indicator, icon);
  g_signal_connect(indicator, "new-icon", G_CALLBACK(on_new_icon), icon);
  g_signal_connect(indicator, "new-status", G_CALLBACK(on_new_status), icon);
  g_signal_connect(indicator, "notify::title", G_CALLBACK(on_title), icon);
  g_signal_connect(icon, "activate", G_CALLBACK(on_click), indicator);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(on_popup_menu), indicator);
  return icon;
}

// Called when a StatusNotifierItem host appears and when the indicator goes;
// the status icon is ours to end.
void drop_status_icon(AppIndicator* indicator, GtkStatusIcon* icon) {
  g_signal_handlers_disconnect_by_data(indicator, icon);
  g_signal_handlers_disconnect_by_data(icon, indicator);
  gtk_status_icon_set_visible(icon, FALSE);
  g_object_unref(icon);
}

}  // namespace

G_DEFINE_TYPE(ZunTrayIndicator, zun_tray_indicator, APP_INDICATOR_TYPE)

static void zun_tray_indicator_class_init(ZunTrayIndicatorClass* type) {
  type->parent_class.fallback = make_status_icon;
  type->parent_class.unfallback = drop_status_icon;
}

static void zun_tray_indicator_init(ZunTrayIndicator*) {}

G_GNUC_END_IGNORE_DEPRECATIONS

namespace zun::host::gtk {

AppIndicator* new_tray_indicator(const char* id, const char* icon) {
  return APP_INDICATOR(g_object_new(zun_tray_indicator_get_type(), "id", id, "category", "ApplicationStatus",
                                   "icon-name", icon, nullptr));
}

}  // namespace zun::host::gtk
