/*
 * Draws a badge into a window's icons. composite_overlay scales the overlay to half the icon's
 * shorter side and blends it over the bottom-right corner. apply_window_overlay does this for each
 * icon the window had before any overlay. Those plain icons are stored once on the window as
 * object data, so repeated calls start from unbadged images and clearing the overlay restores
 * them.
 */
#include "host/backends/gtk/overlay.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "host/backends/gtk/pixbuf.h"

namespace zun::host::gtk {

namespace {

// Object-data key of the remembered plain icon list, whose head is a marker entry.
constexpr const char* plain_icons_key = "zun-plain-icons";

// Source over destination, straight (not premultiplied) alpha, 8 bits.
void blend_over(uint8_t* dst, const uint8_t* src) {
  // Worked example: sa 128 over da 255 gives out_a255 = 32640 + 32385 = 65025, so alpha is 255.
  // Red 255 over red 0 gives 8323200, which rounds to 128. The largest sum is below 2^25, so
  // unsigned arithmetic cannot overflow.
  const unsigned sa = src[3], da = dst[3];
  const unsigned out_a255 = sa * 255 + da * (255 - sa);  // alpha scaled by 255
  // Both pixels are fully transparent: the result is transparent black, which also avoids dividing
  // by zero.
  if (out_a255 == 0) {
    std::fill(dst, dst + 4, uint8_t{0});
    return;
  }
  for (int c = 0; c < 3; ++c) {
    const unsigned premultiplied = src[c] * sa * 255 + dst[c] * da * (255 - sa);
    dst[c] = static_cast<uint8_t>((premultiplied + out_a255 / 2) / out_a255);
  }
  dst[3] = static_cast<uint8_t>((out_a255 + 127) / 255);
}

// Returns nullopt for an image that is not well formed, because pixbuf_from_image validates before
// the same-size shortcut is reached.
std::optional<RgbaImage> scaled(const RgbaImage& image, int side) {
  GObjectPtr<GdkPixbuf> source = pixbuf_from_image(image);
  if (!source) return std::nullopt;
  if (static_cast<uint32_t>(side) == image.width && static_cast<uint32_t>(side) == image.height) return image;
  // gdk_pixbuf_scale_simple can return null; image_from_pixbuf turns that into nullopt.
  GObjectPtr<GdkPixbuf> result(gdk_pixbuf_scale_simple(source.get(), side, side, GDK_INTERP_BILINEAR));
  return image_from_pixbuf(result.get());
}

// Each entry holds one reference, so freeing drops exactly the references copy_icon_list took.
void free_icon_list(gpointer list) { g_list_free_full(static_cast<GList*>(list), g_object_unref); }

GList* copy_icon_list(GList* icons) {
  GList* copy = g_list_copy(icons);
  g_list_foreach(copy, [](gpointer icon, gpointer) { g_object_ref(icon); }, nullptr);
  return copy;
}

// The window's own icons before any overlay; empty means the default icons.
GList* plain_icons(GtkWindow* window) {
  // The marker is a null entry prepended to the copy. The destroy notifier unlinks it before
  // unreferencing the rest, so g_object_unref never sees null. On later calls the list is found
  // and kept unchanged.
  if (!g_object_get_data(G_OBJECT(window), plain_icons_key)) {
    GList* own = gtk_window_get_icon_list(window);  // new list, borrowed icons
    // A marker entry keeps "no icon of its own" apart from "not remembered yet".
    g_object_set_data_full(G_OBJECT(window), plain_icons_key, g_list_prepend(copy_icon_list(own), nullptr),
                           [](gpointer list) {
                             GList* entries = static_cast<GList*>(list);
                             free_icon_list(g_list_delete_link(entries, entries));
                           });
    // Frees only the list cells; the icons were borrowed, and the copy holds its own references.
    g_list_free(own);
  }
  // Skips the marker; the result is null when the window had no icons of its own.
  return static_cast<GList*>(g_object_get_data(G_OBJECT(window), plain_icons_key))->next;
}

}  // namespace

// Worked example: a 48x32 icon gets a 16x16 badge at left 32, top 16. A 1x1 icon gets a 1x1 badge
// that covers it entirely. The badge never exceeds the icon because left + side is the width and
// top + side is the height.
std::optional<RgbaImage> composite_overlay(const RgbaImage& icon, const RgbaImage& overlay) {
  if (!is_well_formed(icon) || !is_well_formed(overlay)) return std::nullopt;
  const int side = std::max<int>(1, static_cast<int>(std::min(icon.width, icon.height)) / 2);
  std::optional<RgbaImage> badge = scaled(overlay, side);
  if (!badge) return std::nullopt;
  RgbaImage result = icon;
  const uint32_t left = icon.width - static_cast<uint32_t>(side);
  const uint32_t top = icon.height - static_cast<uint32_t>(side);
  for (uint32_t y = 0; y < badge->height; ++y)
    for (uint32_t x = 0; x < badge->width; ++x)
      blend_over(&result.pixels[((top + y) * icon.width + left + x) * 4], &badge->pixels[(y * badge->width + x) * 4]);
  return result;
}

// Recomputed each time from the plain icons, so badges never stack on earlier badges.
void apply_window_overlay(GtkWindow* window, const RgbaImage* overlay) {
  if (!window) return;
  GList* plain = plain_icons(window);
  // Setting a null plain list lets the window fall back to the default icons.
  if (!overlay || !is_well_formed(*overlay)) {
    gtk_window_set_icon_list(window, plain);
    return;
  }
  // Used as the base only when the window has no icons of its own.
  GList* defaults = gtk_window_get_default_icon_list();  // new list, borrowed icons
  GList* bases = copy_icon_list(plain ? plain : defaults);
  g_list_free(defaults);
  GList* marked = nullptr;
  for (GList* entry = bases; entry; entry = entry->next) {
    std::optional<RgbaImage> base = image_from_pixbuf(static_cast<GdkPixbuf*>(entry->data));
    std::optional<RgbaImage> drawn = base ? composite_overlay(*base, *overlay) : std::nullopt;
    if (GObjectPtr<GdkPixbuf> pixbuf = drawn ? pixbuf_from_image(*drawn) : GObjectPtr<GdkPixbuf>{}; pixbuf)
      marked = g_list_append(marked, g_object_ref(pixbuf.get()));
  }
  // Without any icon to draw on, the overlay alone stands for the window.
  if (!marked) {
    // Reached when every base failed to convert or there were none; if the overlay itself cannot
    // be converted, the list stays null.
    if (GObjectPtr<GdkPixbuf> alone = pixbuf_from_image(*overlay); alone)
      marked = g_list_append(marked, g_object_ref(alone.get()));
  }
  // The window takes its own references, so the local list and the base copy are released right
  // after.
  gtk_window_set_icon_list(window, marked);
  free_icon_list(marked);
  free_icon_list(bases);
}

}  // namespace zun::host::gtk
