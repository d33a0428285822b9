// The e2e driver of the GTK backend's desktop roles (check_desktop_roles.py):
// DesktopIntegration on a real desktop session, one command a line on stdin,
// one result a line on stdout. Without an argument it is the primary; with
// one it is a second launch that hands the argument over and exits.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <sstream>

#include "host/backends/gtk/desktop_integration.h"
#include "host/backends/gtk/pixbuf.h"
#include "host/core/toast_runtime.h"

using namespace zun::host;
namespace {
// The one identifier used for the app identifier, the single-instance claim, the forwarding to the
// primary and every toast notifier and history call, so all of them refer to the same application.
constexpr const char* app_identifier = "com.example.zunprobe";

// Each result is one line, flushed at once so the driver reading the pipe sees it without waiting
// for the stdout buffer to fill.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
// Appends four bytes per pixel in row order, so fill(32, 0, 0, 255) yields a 32×32 opaque blue
// image of 4096 bytes.
RgbaImage fill(uint32_t n, uint8_t r, uint8_t g, uint8_t b) {
  RgbaImage i{n, n, {}};
  for (uint32_t k = 0; k < n * n; ++k) i.pixels.insert(i.pixels.end(), {r, g, b, 255});
  return i;
}
// A 16×16 image, transparent except for the pixels whose squared distance from (8,8) is under 49;
// for example (8,2) is inside at 36 and (8,1) is outside at exactly 49.
RgbaImage disc() {
  RgbaImage d{16, 16, std::vector<uint8_t>(1024, 0)};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 49) {
        auto* p = &d.pixels[(y * 16 + x) * 4];
        p[0] = 184, p[1] = 32, p[2] = 37, p[3] = 255;
      }
  return d;
}
// Both globals are set in main before the loop starts; command and pixel_text dereference them
// without checks.
gtk::DesktopIntegration* di;
GtkWindow* window;
// Reads the first entry of the window's icon list, converts it to RGBA and formats one pixel as
// "r,g,b,a", or "none" when the window has no icon; x and y must lie inside that image.
std::string pixel_text(int x, int y) {
  GList* icons = gtk_window_get_icon_list(window);
  if (!icons) return "none";
  auto img = gtk::image_from_pixbuf(static_cast<GdkPixbuf*>(icons->data));
  g_list_free(icons);
  const uint8_t* p = &img->pixels[(y * img->width + x) * 4];
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}
// Launch, title and body are inserted as given, so callers must pass text that is already
// XML-escaped, as the toast command does for its title and body.
std::string toast_xml(const std::string& launch, const std::string& title, const std::string& body) {
  return "<toast activationType=\"protocol\" launch=\"" + launch +
         "\"><visual><binding template=\"ToastGeneric\"><text>" + title + "</text><text>" + body +
         "</text></binding></visual></toast>";
}
// The first word is the verb and everything after the following whitespace is the argument, so
// "tooltip hello world" gives "tooltip" and "hello world"; an unknown verb prints nothing.
void command(const std::string& line) {
  std::istringstream in(line);
  std::string verb, rest;
  in >> verb;
  std::getline(in >> std::ws, rest);
  ToastRuntime& rt = di->toast_runtime();
  if (verb == "tooltip") {
    // "zun" is the id of the tray icon created in main.
    auto r = di->set_tray_tooltip("zun", rest);
    say(r ? "TOOLTIP-OK" : "TOOLTIP-FAILED:" + r.error().text);
  } else if (verb == "overlay") {
    RgbaImage d = disc();
    // Only the argument "on" sets the disc; any other argument passes null. Two pixels of the
    // resulting 32×32 icon are then sampled for comparison with the plain blue icon set in main.
    di->set_taskbar_overlay(window, rest == "on" ? &d : nullptr);
    say("PIXELS:" + pixel_text(24, 24) + ";" + pixel_text(4, 4));
  } else if (verb == "toast") {
    auto doc = rt.create_xml_document();
    // Title and body carry entity references, so the driver can check how they are shown on the
    // desktop.
    auto xml = rt.make_hstring(toast_xml(rest, "Title &amp;&lt;&gt;&quot;&apos;", "Body &lt;i&gt;&amp;amp;&lt;/i&gt;"));
    auto app = rt.make_hstring(app_identifier);
    HResult loaded = rt.load_xml(doc.value(), xml.value());
    auto toast = rt.create_toast_notification(doc.value());
    auto notifier = rt.create_toast_notifier_with_id(app.value());
    // SHOW-OK needs the XML load, the toast, the notifier and the show call to all succeed; any
    // failure among them prints SHOW-FAILED.
    say(succeeded(loaded) && toast && notifier && succeeded(rt.show(notifier.value(), toast.value())) ? "SHOW-OK" : "SHOW-FAILED");
  } else if (verb == "permission") {
    auto app = rt.make_hstring(app_identifier);
    auto notifier = rt.create_toast_notifier_with_id(app.value());
    auto setting = rt.notifier_setting(notifier.value());
    // A failed query and any setting other than Enabled are both reported as Disabled.
    say(std::string("SETTING:") + (setting && setting.value() == NotificationSetting::Enabled ? "Enabled" : "Disabled"));
  } else if (verb == "clear") {
    auto app = rt.make_hstring(app_identifier);
    auto history = rt.history();
    say(succeeded(rt.clear_with_id(history.value(), app.value())) ? "CLEAR-OK" : "CLEAR-FAILED");
  } else if (verb == "open") {
    auto r = di->open_in_system_browser(rest);
    say(r ? "OPEN-OK" : "OPEN-FAILED:" + r.error().text);
  } else if (verb == "quit") {
    // Ends gtk_main, after which main returns 0.
    gtk_main_quit();
  }
}
// Handles one line per wakeup; on end of input or any status other than G_IO_STATUS_NORMAL it
// quits the loop and removes the watch.
gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  std::string text(line, length);
  g_free(line);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  command(text);
  return G_SOURCE_CONTINUE;
}
}  // namespace

// Exits with 2 when the claim fails and with 3 when a second launch cannot reach the primary;
// otherwise it sets up the tray and window and serves stdin commands until quit or end of input.
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  g_set_application_name("Zun probe");
  // Each tray menu choice is printed as "MENU:" followed by the two strings the callback receives.
  gtk::DesktopIntegration desktop([](const std::string& t, const std::string& i) { say("MENU:" + t + ":" + i); });
  di = &desktop;
  desktop.set_app_identifier(app_identifier);
  // Each message that a second launch hands to this primary is printed as a MESSAGE line.
  auto role = desktop.claim_single_instance(app_identifier, [](std::string m) { say("MESSAGE:" + m); });
  if (!role) {
    say("CLAIM-FAILED:" + role.error().text);
    return 2;
  }
  if (role.value() == InstanceRole::Secondary) {
    // A second launch forwards argv[1], or an empty string when there is none.
    auto sent = desktop.send_to_primary(app_identifier, argc > 1 ? argv[1] : "");
    return sent ? 0 : 3;
  }
  // A registration failure is reported but does not stop the probe.
  if (auto r = desktop.register_url_schemes({"tnwzun", "zun"}); !r) say("REGISTER-FAILED:" + r.error().text);
  std::vector<MenuItemSpec> menu{{"open", "Open Lumeno", true}, {"quit", "Quit Lumeno", true}};
  auto tray = desktop.create_tray_icon({"zun", menu, "Lumeno", fill(32, 0, 0, 255)});
  say(tray ? "TRAY-OK" : "TRAY-FAILED:" + tray.error().text);
  // "nope" names no tray icon, so this line tells the driver whether an unknown id is refused.
  say(desktop.set_tray_tooltip("nope", "x") ? "BAD-TOOLTIP-ACCEPTED" : "BAD-TOOLTIP-REFUSED");
  window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The plain blue icon is the baseline that the overlay command samples against.
  auto plain = gtk::pixbuf_from_image(fill(32, 0, 0, 255));
  gtk_window_set_icon(window, plain.get());
  gtk_widget_show(GTK_WIDGET(window));
  desktop.set_on_toast_activated([](const std::string& link) { say("TOAST:" + link); });
  // Descriptor 0 is stdin; both input and hangup go to on_stdin, where a hangup reads as end of
  // input and quits.
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP), on_stdin, nullptr);
  // Tells the driver that setup is finished and commands may be sent.
  say("READY");
  gtk_main();
  return 0;
}
