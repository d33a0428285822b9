#include "host/backends/gtk/xembed_status_icon.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

// GtkStatusIcon is deprecated, and it is still the only way into an XEMBED tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace zun::host::gtk {

namespace {
constexpr const char* item_id_key = "zun-tray-item-id";
}  // namespace

std::unique_ptr<XembedStatusIcon> XembedStatusIcon::create(const std::vector<MenuItemSpec>& menu,
                                                           OnClicked on_clicked) {
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return nullptr;
  return std::unique_ptr<XembedStatusIcon>(new XembedStatusIcon(menu, std::move(on_clicked)));
}

// Never renamed (gtk_status_icon_set_name): GTK unrealizes a realized status
// icon to rename it and shows it again, which unbalances its toplevel updates
// and prints a Gdk-CRITICAL.
XembedStatusIcon::XembedStatusIcon(const std::vector<MenuItemSpec>& menu, OnClicked on_clicked)
    : on_clicked_(std::move(on_clicked)), icon_(gtk_status_icon_new()), menu_(gtk_menu_new()) {
  g_object_ref_sink(menu_);
  for (const MenuItemSpec& item : menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    g_object_set_data_full(G_OBJECT(widget), item_id_key, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(widget, "activate", G_CALLBACK(on_item_activated), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
  }
  gtk_widget_show_all(menu_);
  g_signal_connect(icon_, "activate", G_CALLBACK(on_click), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
}

XembedStatusIcon::~XembedStatusIcon() {
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void XembedStatusIcon::set_image(GdkPixbuf* image) { gtk_status_icon_set_from_pixbuf(icon_, image); }

void XembedStatusIcon::set_icon_name(const char* icon_name) { gtk_status_icon_set_from_icon_name(icon_, icon_name); }

void XembedStatusIcon::set_title(const std::string& title) {
  gtk_status_icon_set_title(icon_, title.c_str());
  gtk_status_icon_set_tooltip_text(icon_, title.c_str());
}

void XembedStatusIcon::on_item_activated(GtkWidget* item, gpointer self) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), item_id_key));
  // A copy: an item's action (Quit) may end this icon.
  OnClicked on_clicked = static_cast<XembedStatusIcon*>(self)->on_clicked_;
  on_clicked(id);
}

void XembedStatusIcon::on_click(GtkStatusIcon*, gpointer self) {
  gtk_menu_popup_at_pointer(GTK_MENU(static_cast<XembedStatusIcon*>(self)->menu_), nullptr);
}

void XembedStatusIcon::on_popup_menu(GtkStatusIcon* icon, guint, guint, gpointer self) { on_click(icon, self); }

}  // namespace zun::host::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
