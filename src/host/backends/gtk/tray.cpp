#include "host/backends/gtk/tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "host/backends/gtk/gobject_ptr.h"
#include "host/backends/gtk/overlay.h"
#include "host/backends/gtk/pixbuf.h"
#include "host/backends/gtk/status_notifier.h"
#include "host/backends/gtk/user_folders.h"
#include "host/backends/gtk/xembed_status_icon.h"

namespace zun::host::gtk {

namespace {

constexpr const char* fallback_icon_name = "application-x-executable";

// A StatusNotifierItem's icon is a name, which hosts also take as a file's
// path, so the image goes to a PNG in the user's runtime folder; each look of
// the icon has a file of its own, since panels notice a new icon by its name.
// A look's file is written when a host first reads the icon with that look:
// a run that no host shows writes none (nor loads the PNG encoder).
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

// One tray icon: its StatusNotifierItem, and an XEMBED status icon of its own
// while no host shows the item.
struct Tray::Icon {
  std::string id;
  std::optional<RgbaImage> image;    // the plain image, when the icon has one of its own
  std::optional<RgbaImage> overlay;  // the overlay the icon shows now, if any
  std::optional<std::string> file;   // the item's icon for the look it shows now, once a host asked
  std::vector<MenuItemSpec> menu;
  std::string title;
  StatusNotifierItem::OnClicked on_clicked;
  std::unique_ptr<StatusNotifierItem> item;
  std::unique_ptr<XembedStatusIcon> status_icon;

  // What the icon shows now; nullopt: the theme's icon. Without an image of
  // its own the icon is the overlay alone.
  [[nodiscard]] std::optional<RgbaImage> look() const {
    if (!overlay) return image;
    return image ? composite_overlay(*image, *overlay) : overlay;
  }

  void on_hosted(bool hosted) {
    if (hosted) {
      status_icon.reset();
    } else if (!status_icon && (status_icon = XembedStatusIcon::create(menu, on_clicked))) {
      status_icon->set_title(title);
      show_in_status_icon(look());
    }
  }

  // The item's icon name: the file of the look shown now, or the theme's icon
  // when there is no image or its file cannot be written.
  const std::string& icon_name() {
    if (!file) {
      std::optional<RgbaImage> shown = look();
      Result<std::string> written = shown ? write_icon_file(id, *shown, overlay ? "-unread" : "")
                                          : fail("the icon has no image");
      file = written ? written.value() : fallback_icon_name;
    }
    return *file;
  }

  // The status icon takes the pixels as they are: no file to decode.
  void show_in_status_icon(const std::optional<RgbaImage>& shown) const {
    if (!status_icon) return;
    GObjectPtr<GdkPixbuf> pixbuf = shown ? pixbuf_from_image(*shown) : GObjectPtr<GdkPixbuf>();
    if (pixbuf)
      status_icon->set_image(pixbuf.get());
    else
      status_icon->set_icon_name(fallback_icon_name);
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
  if (spec.image && !pixbuf_from_image(*spec.image)) return fail("the tray icon image is not a valid image");
  auto entry = std::make_unique<Icon>();
  entry->id = spec.id;
  entry->image = spec.image;
  entry->menu = spec.menu;
  entry->title = spec.tooltip;
  entry->on_clicked = [this, tray_id = spec.id](const std::string& item_id) { on_menu_(tray_id, item_id); };
  Icon* owner = entry.get();
  entry->item = std::make_unique<StatusNotifierItem>(
      spec.id, spec.menu, spec.tooltip, [owner] { return owner->icon_name(); }, entry->on_clicked,
      [owner](bool hosted) { owner->on_hosted(hosted); });
  icons_[spec.id] = std::move(entry);
  return success();
}

Status Tray::set_title(const std::string& tray_id, const std::string& text) {
  auto found = icons_.find(tray_id);
  if (found == icons_.end()) return fail("no tray icon \"" + tray_id + "\"");
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return fail("the tray tooltip must be UTF-8");
  Icon& icon = *found->second;
  icon.title = text;
  icon.item->set_title(text);
  if (icon.status_icon) icon.status_icon->set_title(text);
  return success();
}

// The unread count changes often while its dot stays the same: the icon
// changes only when the overlay itself does.
void Tray::set_overlay(const RgbaImage* overlay) {
  for (auto& [id, icon] : icons_) {
    if (overlay ? icon->overlay == *overlay : !icon->overlay) continue;
    icon->overlay = overlay ? std::optional(*overlay) : std::nullopt;
    icon->file.reset();
    icon->item->icon_changed();
    icon->show_in_status_icon(icon->look());
  }
}

}  // namespace zun::host::gtk
