#pragma once
// The tray icon with its Open and Quit menu, the main window's lifetime, and
// the unread count shown in the tray tooltip, as a taskbar badge and on the
// launcher entry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/app.h"

namespace zun::desktop {

inline constexpr std::string_view tray_icon_id = "zun";
inline constexpr std::string_view tray_open_item = "open";
inline constexpr std::string_view tray_quit_item = "quit";
inline constexpr std::string_view tray_open_text = "Open Lumeno";
inline constexpr std::string_view tray_quit_text = "Quit Lumeno";
inline constexpr std::string_view tray_tooltip = "Lumeno";
inline constexpr uint32_t unread_cap = 9999;
inline constexpr uint32_t badge_size = 16;

// "Lumeno" for 0, else "Lumeno: <n> unread"; n is expected to be capped already.
[[nodiscard]] std::string unread_tooltip(uint32_t shown_count);
// The taskbar badge: a 16x16 RGBA red disc of radius 7 around (8, 8), 1024 bytes.
[[nodiscard]] std::vector<uint8_t> unread_badge();

// The tray icon's description as set-up builds it (menu, tooltip, icon copy).
[[nodiscard]] host::TrayIconSpec tray_icon_spec(const host::App& app);

void on_tray_menu_event(host::App& app, const std::string& item_id);
void on_main_window_event(host::App& app, const host::WindowEvent& event);

}  // namespace zun::desktop
