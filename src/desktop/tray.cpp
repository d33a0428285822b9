#include "desktop/tray.h"

#include <algorithm>

#include "config/settings.h"
#include "desktop/commands.h"
#include "desktop/connection.h"
#include "host/core/image.h"

namespace zun::desktop {
namespace {

constexpr std::string_view tray_unavailable = "tray unavailable";
constexpr std::string_view badge_unavailable = "badge unavailable";

// Sets the tooltip on the UI thread and waits for its outcome. On the UI thread
// the request runs at once, so nothing waits on itself; from elsewhere the
// answer comes back over a one-shot channel, and a channel that closes empty
// (or a loop that can no longer be reached) counts as no outcome.
bool set_tooltip_and_wait(host::App& app, std::string text) {
  auto outcome = app.request_on_ui_thread<bool>([&app, text = std::move(text)] {
    return app.backend().set_tray_tooltip(std::string(tray_icon_id), text).ok();
  });
  return outcome.value_or(false);
}

// The overlay for a count above 0, or none to remove it; then the same count
// on the launcher entry.
host::Status show_badge(const host::Window& window, uint32_t shown_count) {
  std::optional<host::RgbaImage> image;
  if (shown_count > 0) {
    auto made = host::make_rgba_image(unread_badge(), badge_size, badge_size);
    if (!made) return host::fail(std::string(badge_unavailable));
    image = std::move(made).value();
  }
  if (!window.set_taskbar_overlay(std::move(image))) return host::fail(std::string(badge_unavailable));
  // Docks that show no window icon show this count instead; whether it got
  // there is not looked at, as the overlay's own outcome is not.
  (void)window.app()->set_launcher_count(shown_count);
  return host::success();
}

}  // namespace

std::string unread_tooltip(uint32_t shown_count) {
  if (shown_count == 0) return std::string(tray_tooltip);
  return std::string(tray_tooltip) + ": " + std::to_string(shown_count) + " unread";
}

std::vector<uint8_t> unread_badge() {
  std::vector<uint8_t> pixels(badge_size * badge_size * 4, 0);
  for (int y = 0; y < static_cast<int>(badge_size); ++y) {
    for (int x = 0; x < static_cast<int>(badge_size); ++x) {
      if ((x - 8) * (x - 8) + (y - 8) * (y - 8) >= 49) continue;
      std::size_t at = (static_cast<std::size_t>(y) * badge_size + static_cast<std::size_t>(x)) * 4;
      pixels[at] = 184;
      pixels[at + 1] = 32;
      pixels[at + 2] = 37;
      pixels[at + 3] = 255;
    }
  }
  return pixels;
}

host::TrayIconSpec tray_icon_spec(const host::App& app) {
  host::TrayIconSpec spec;
  spec.id = std::string(tray_icon_id);
  spec.menu = {{std::string(tray_open_item), std::string(tray_open_text), true},
               {std::string(tray_quit_item), std::string(tray_quit_text), true}};
  spec.tooltip = std::string(tray_tooltip);
  spec.image = app.context().default_window_icon;  // a copy; none when there is no icon
  return spec;
}

void on_tray_menu_event(host::App& app, const std::string& item_id) {
  if (item_id == tray_open_item) {
    auto window = app.find_window_by_label(config::main_window_label);
    if (!window) return;
    // Each request is tried whatever became of the one before: a window that
    // will not show may still come to the front once restored.
    (void)window->show();
    (void)window->unminimize();
    (void)window->focus();
  } else if (item_id == tray_quit_item) {
    app.exit_app(0);
  }
}

void on_main_window_event(host::App& app, const host::WindowEvent& event) {
  if (event.kind == host::WindowEventKind::Destroyed) app.exit_app(0);
}

host::Status desktop_unread(const host::Window& window, host::App& app, uint32_t count) {
  if (host::Status trusted = ensure_trusted_caller(window); !trusted) return trusted;
  uint32_t shown = std::min(count, unread_cap);
  if (app.has_tray_icon(tray_icon_id) && !set_tooltip_and_wait(app, unread_tooltip(shown)))
    return host::fail(std::string(tray_unavailable));
  return show_badge(window, shown);
}

}  // namespace zun::desktop
