#include "host/backends/gtk/tray.h"

#include <gtk/gtk.h>

#include <optional>
#include <set>
#include <string_view>

#include "host/backends/gtk/gobject_ptr.h"
#include "host/backends/gtk/native_handles.h"
#include "host/backends/gtk/overlay.h"
#include "host/backends/gtk/pixbuf.h"
#include "host/backends/gtk/tray_indicator.h"
#include "host/backends/gtk/user_folders.h"

namespace zun::host::gtk {

namespace {

constexpr const char* fallback_icon_name = "application-x-executable";

struct ItemTarget {
  Tray::OnMenu* on_menu;
  std::string tray_id;
  std::string item_id;
};

void on_item_activated(GtkMenuItem*, gpointer data) {
  auto* target = static_cast<ItemTarget*>(data);
  (*target->on_menu)(target->tray_id, target->item_id);
}

// AppIndicator takes an icon name or a file, so the image goes to a PNG in the
// user's runtime folder; each look of the icon has a file of its own, since
// panels notice a new icon by its name.
Result<std::string> write_icon_file(const std::string& tray_id, const RgbaImage& image, std::string_view look = "") {
  GObjectPtr<GdkPixbuf> pixbuf = pixbuf_from_image(image);
  if (!pixbuf) return fail("the tray icon image is not a valid image");
  Result<std::filesystem::path> folder = user_runtime_folder();
  if (!folder) return folder.error();
  const char* program = g_get_prgname();
  std::filesystem::path file =
      folder.value() / (std::string(program ? program : "zun") + "-tray-" + tray_id + std::string(look) + ".png");
  GError* error = nullptr;
  if (!gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &error, nullptr)) {
    std::string reason = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot write the tray icon " + file.string() + ": " + reason);
  }
  return file.string();
}

}  // namespace

struct Tray::Icon {
  GObjectPtr<AppIndicator> indicator;
  std::optional<RgbaImage> image;  // the plain image, when the icon has one of its own
  std::string plain_icon;          // the indicator's icon without overlay: a file or a theme name
  std::optional<RgbaImage> overlay;  // the overlay the icon shows now, if any
  GtkWidget* menu = nullptr;  // owned through a sunk floating reference
  ~Icon() {
    if (menu) gtk_widget_destroy(menu);
    if (menu) g_object_unref(menu);
  }
};

bool is_valid_tray_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

Tray::Tray(OnMenu on_menu) : on_menu_(std::move(on_menu)) {}
Tray::~Tray() = default;

Status Tray::check_item(const MenuItemSpec& item) {
  if (item.id.empty()) return fail("a menu item needs an id");
  if (!g_utf8_validate(item.id.data(), static_cast<gssize>(item.id.size()), nullptr) ||
      !g_utf8_validate(item.text.data(), static_cast<gssize>(item.text.size()), nullptr))
    return fail("a menu item's id and text must be UTF-8");
  return success();
}

Status Tray::check_menu(const std::vector<MenuItemSpec>& items) {
  std::set<std::string> ids;
  for (const MenuItemSpec& item : items) {
    if (Status checked = check_item(item); !checked) return checked;
    if (!ids.insert(item.id).second) return fail("the menu has the item id \"" + item.id + "\" twice");
  }
  return success();
}

Status Tray::create_icon(const TrayIconSpec& spec) {
  if (!is_valid_tray_id(spec.id)) return fail("invalid tray icon id \"" + spec.id + "\"");
  if (icons_.count(spec.id)) return fail("a tray icon \"" + spec.id + "\" exists already");
  if (Status checked = check_menu(spec.menu); !checked) return checked;
  std::string icon = fallback_icon_name;
  if (spec.image) {
    Result<std::string> file = write_icon_file(spec.id, *spec.image);
    if (!file) return file.error();
    icon = file.value();
  }
  auto entry = std::make_unique<Icon>();
  entry->image = spec.image;
  entry->plain_icon = icon;
  entry->indicator.reset(new_tray_indicator(spec.id.c_str(), icon.c_str()));
  if (!entry->indicator) return fail("cannot create the tray icon");
  entry->menu = gtk_menu_new();
  g_object_ref_sink(entry->menu);
  for (const MenuItemSpec& item : spec.menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activated),
                          new ItemTarget{&on_menu_, spec.id, item.id},
                          [](gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); },
                          GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(entry->menu), widget);
  }
  gtk_widget_show_all(entry->menu);
  AppIndicator* indicator = entry->indicator.get();
  app_indicator_set_title(indicator, spec.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(entry->menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  icons_[spec.id] = std::move(entry);
  return success();
}

Status Tray::set_title(const std::string& tray_id, const std::string& text) {
  auto found = icons_.find(tray_id);
  if (found == icons_.end()) return fail("no tray icon \"" + tray_id + "\"");
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return fail("the tray tooltip must be UTF-8");
  app_indicator_set_title(found->second->indicator.get(), text.c_str());
  return success();
}

// The unread count changes often while its dot stays the same: the icon file
// is written again only when the overlay itself changes.
void Tray::set_overlay(const RgbaImage* overlay) {
  for (auto& [id, icon] : icons_) {
    if (overlay ? icon->overlay == *overlay : !icon->overlay) continue;
    std::string shown = icon->plain_icon;
    if (overlay) {
      // Without an image of its own the icon is the overlay alone.
      std::optional<RgbaImage> marked = icon->image ? composite_overlay(*icon->image, *overlay) : *overlay;
      Result<std::string> file = marked ? write_icon_file(id, *marked, "-unread") : fail("the overlay does not fit");
      if (!file) continue;  // the icon stays as it was
      shown = file.value();
    }
    app_indicator_set_icon_full(icon->indicator.get(), shown.c_str(), nullptr);
    icon->overlay = overlay ? std::optional<RgbaImage>(*overlay) : std::nullopt;
  }
}

}  // namespace zun::host::gtk
