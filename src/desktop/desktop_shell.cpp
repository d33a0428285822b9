#include "desktop/desktop_shell.h"


#include "config/settings.h"
#include "desktop/connection.h"
#include "desktop/tray.h"

namespace zun::desktop {
namespace {

// The tray's menu items and the menu itself; the first error ends the set-up.
host::Status create_tray_menu(host::App& app, const host::TrayIconSpec& spec) {
  for (const host::MenuItemSpec& item : spec.menu) {
    if (host::Status created = app.backend().create_menu_item(item); !created) return created;
  }
  return app.backend().create_menu(spec.menu);
}

}  // namespace

host::Status setup_desktop_shell(host::App& app) {
  // The connection state and attempt 1 come before anything that can fail, so
  // that a failed set-up still leaves the first attempt and its watchdog running.
  store_connection_state(app);
  begin_connection_attempt(app);

  host::TrayIconSpec spec = tray_icon_spec(app);
  if (host::Status menu = create_tray_menu(app, spec); !menu) return menu;
  if (host::Status built = app.build_tray_icon(std::move(spec), on_tray_menu_event); !built) return built;

  // The handler lives in the application's own table, so a plain reference
  // to the application cannot outlive it.
  if (auto main = app.find_window_by_label(config::main_window_label)) {
    main->subscribe_window_events([&app](const host::WindowEvent& event) { on_main_window_event(app, event); });
  }
  return host::success();
}

}  // namespace zun::desktop
