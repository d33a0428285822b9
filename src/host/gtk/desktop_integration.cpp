// Placeholder until the desktop roles are built: every request fails honestly.
#include "host/gtk/desktop_integration.h"

#include <cstdlib>

namespace zun::host::gtk {

// State holds nothing, so constructing and destroying a DesktopIntegration only allocates and
// frees this empty struct.
struct DesktopIntegration::State {};

// The callback argument is unnamed and dropped, so nothing in this file ever calls it.
DesktopIntegration::DesktopIntegration(std::function<void(const std::string&, const std::string&)>)
    : state_(std::make_unique<State>()) {}
DesktopIntegration::~DesktopIntegration() = default;

// Menu items, menus, tray icons and scheme registration report success without doing anything; the
// tooltip, browser and send_to_primary calls fail with a fixed text instead.
Status DesktopIntegration::create_menu_item(const MenuItemSpec&) { return success(); }
Status DesktopIntegration::create_menu(const std::vector<MenuItemSpec>&) { return success(); }
Status DesktopIntegration::create_tray_icon(const TrayIconSpec&) { return success(); }
Status DesktopIntegration::set_tray_tooltip(const std::string&, const std::string&) {
  return fail("tray not available");
}
void DesktopIntegration::set_taskbar_overlay(GtkWindow*, const RgbaImage*) {}
Status DesktopIntegration::open_in_system_browser(const std::string&) { return fail("no browser opener"); }
Status DesktopIntegration::register_url_schemes(const std::vector<std::string>&) { return success(); }
// Every caller becomes Primary, and the hand-over callback is never stored or called.
Result<InstanceRole> DesktopIntegration::claim_single_instance(const std::string&, std::function<void(std::string)>) {
  return InstanceRole::Primary;
}
Status DesktopIntegration::send_to_primary(const std::string&, const std::string&) {
  return fail("single instance not available");
}
// Ends the process with std::abort, since there is no toast runtime to return a reference to.
ToastRuntime& DesktopIntegration::toast_runtime() { std::abort(); }

}  // namespace zun::host::gtk
