"""What the window gives every user of a browser tab: find on the page, print,
reload, back and forward, full screen, the address of the link under the pointer, the
desktop's colour preference, and a notification's click that brings the
window forward. The start itself prints no GTK or GLib warning."""
import pathlib
import subprocess
import tempfile
import time
import unittest

from harness import OFFLINE_GROUND, SERVICE_BLUE, SERVICE_ORIGIN, BusStandIn, DesktopTestCase, wait_for

PAGE = "/chrome-page.html"
SECOND = "/chrome-second.html"
OFFLINE_URL = "zun-local://localhost/index.html"
TOP = (0.005, 0.03)  # where the find bar shows, as fractions of the window's height


class WindowChromeTest(DesktopTestCase):
    # ---- helpers ----
    def start_on_page(self, extra_env=None):
        desktop = self.start(extra_env=extra_env)
        self.wait_for_report("desktop_ready")
        self.service.queue(kind="click", href=SERVICE_ORIGIN + PAGE)
        shown = self.wait_for_report("chrome_page")
        return desktop, shown

    def page_shown(self, page, after):
        """The report of `page` showing, once more than `after` reports of it came."""
        def reports():
            return [r for r in self.service.reports_of("chrome_page") if r["page"] == page]
        return wait_for(f"{page} to show", lambda: len(reports()) > after and reports()[-1])

    def count_shown(self, page):
        return len([r for r in self.service.reports_of("chrome_page") if r["page"] == page])

    def served(self, path):
        return len(self.service.hits_of(lambda h: h["path"] == path))

    def strip(self, desktop, shot, y_from, y_to):
        """Mean colour and deviation of the left third of the window between two
        heights (fractions), placed by the window's own corner (xwininfo), as
        the find bar and the status label sit at the window's very edges."""
        info = subprocess.run(["xwininfo", "-id", desktop.window()], capture_output=True, text=True,
                              check=True).stdout
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        width, height = int(values["Width"]), int(values["Height"])
        crop = f"{width * 3 // 10}x{int(height * (y_to - y_from))}+{x}+{y + int(height * y_from)}"
        out = subprocess.run(["convert", str(shot), "-crop", crop, "+repage", "-format",
                              "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b] %[fx:standard_deviation]",
                              "info:"], capture_output=True, text=True, check=True).stdout.split()
        return tuple(round(float(v)) for v in out[:3]), float(out[3])

    def is_page_blue(self, desktop, shot, y_from, y_to):
        colour, deviation = self.strip(desktop, shot, y_from, y_to)
        return all(abs(a - e) <= 12 for a, e in zip(colour, SERVICE_BLUE)) and deviation < 0.02

    # ---- a quiet start, find ----
    def test_a_quiet_start_and_find_on_the_page(self):
        desktop, _ = self.start_on_page()
        time.sleep(1)
        self.assertEqual(desktop.warnings(), [], "no GTK or GLib warning at start")

        desktop.press("ctrl+f")
        desktop.screenshot_showing("window-chrome-find-open", lambda path: not self.is_page_blue(desktop, path, *TOP))
        desktop.type_text("lantern")
        def selections():
            return [(r["text"], r["offset"]) for r in self.service.reports_of("selection")]
        first = wait_for("the first match", lambda: [s for s in selections() if s[0].lower() == "lantern"])[-1]
        desktop.screenshot("window-chrome-find")  # the bar above the page says "1 of 4"

        # Enter goes on through all four matches, whatever their case, and wraps.
        found = [first]
        for _ in range(4):
            desktop.press("Return")
            wait_for("the next match", lambda: selections()[-1] != found[-1])
            found.append(selections()[-1])
        self.assertEqual([text for text, _ in found], ["lantern", "lantern", "Lantern", "LANTERN", "lantern"])
        self.assertEqual(found[-1], first)
        desktop.press("F3")
        wait_for("F3 to go on", lambda: selections()[-1] == found[1])
        desktop.press("shift+F3")
        wait_for("shift+F3 to go back", lambda: selections()[-1] == first)
        desktop.press("shift+Return")
        wait_for("shift+Enter to go back, wrapping", lambda: selections()[-1] == found[3])

        desktop.press("ctrl+a", "z", "q", "x")
        desktop.screenshot("window-chrome-find-no-results")
        desktop.press("Escape")
        desktop.screenshot_showing("window-chrome-find-closed", lambda path: self.is_page_blue(desktop, path, *TOP))

    # ---- reload, back and forward ----
    def test_reload_back_forward_and_full_screen_keys_and_buttons(self):
        desktop, shown = self.start_on_page()
        self.assertFalse(shown["dark"], "without a portal, the theme's light")
        for keys in ("F5", "ctrl+r", "shift+F5", "ctrl+shift+r"):
            with self.subTest(keys=keys):
                served = self.served(PAGE)
                shown = self.count_shown(PAGE)
                desktop.press(keys)
                wait_for("the page served again", lambda: self.served(PAGE) == served + 1)
                self.page_shown(PAGE, shown)

        desktop.click_at(0.5, 0.5)  # the link to the second page
        self.page_shown(SECOND, 0)
        for go_back, go_forward in (("alt+Left", "alt+Right"), ("XF86Back", "XF86Forward"), ("button 8", "button 9")):
            with self.subTest(back=go_back, forward=go_forward):
                for keys, page in ((go_back, PAGE), (go_forward, SECOND)):
                    shown = self.count_shown(page)
                    if keys.startswith("button"):
                        desktop.point_at(0.5, 0.2)
                        subprocess.run(["xdotool", "click", keys.split()[1]], check=True)
                    else:
                        desktop.press(keys)
                    self.page_shown(page, shown)
        self.assertEqual(desktop.opened_urls(), [], "every page stayed in the window")

        # F11 puts the window in full screen and takes it out again; the page stays.
        def fullscreen():
            state = subprocess.run(["xprop", "-id", desktop.window(), "_NET_WM_STATE"], capture_output=True,
                                   text=True).stdout
            return "_NET_WM_STATE_FULLSCREEN" in state
        served = self.served(SECOND)
        desktop.press("F11")
        wait_for("full screen", fullscreen)
        wait_for("the window over the whole screen", lambda: desktop.geometry()[2:] == (1600, 1000))
        desktop.press("F11")
        wait_for("the window back from full screen", lambda: not fullscreen())
        self.assertEqual(self.served(SECOND), served)

    def test_reload_on_the_offline_page_is_no_retry(self):
        desktop = self.start(mode="never-ready")
        self.wait_for_report("loaded")
        self.service.queue(kind="click", href=OFFLINE_URL)
        def offline_shown(path):
            colour, _ = desktop.region_stats(path, 0.05, 0.8, 0.3, 0.95)
            return all(abs(a - e) <= 12 for a, e in zip(colour, OFFLINE_GROUND))
        desktop.screenshot_showing("window-chrome-offline", offline_shown)
        asked = self.served("/desktop")
        desktop.press("F5")
        time.sleep(3)
        self.assertEqual(self.served("/desktop"), asked, "no new attempt at the service")
        self.assertTrue(offline_shown(desktop.screenshot("window-chrome-offline-reloaded")))

    # ---- link status ----
    def test_the_address_of_the_link_under_the_pointer_shows_at_the_bottom_left(self):
        desktop, _ = self.start_on_page()
        bottom = (0.975, 0.995)
        desktop.point_at(0.5, 0.9)
        desktop.screenshot_showing("window-chrome-no-link", lambda path: self.is_page_blue(desktop, path, *bottom))
        desktop.point_at(0.5, 0.5)
        shot = desktop.screenshot_showing("window-chrome-link-status",
                                          lambda path: not self.is_page_blue(desktop, path, *bottom))
        _, deviation = self.strip(desktop, shot, *bottom)
        self.assertGreater(deviation, 0.05, "text on the label")
        desktop.point_at(0.5, 0.9)
        desktop.screenshot_showing("window-chrome-link-gone", lambda path: self.is_page_blue(desktop, path, *bottom))

    # ---- colours ----
    def test_the_page_follows_the_desktops_colour_preference_live(self):
        portal = BusStandIn("portal", self.environment.folder, {"ZUN_E2E_COLOR_SCHEME": "1"})
        self.addCleanup(portal.stop)
        _, shown = self.start_on_page()
        self.assertTrue(shown["dark"], "prefer-dark at start")
        for value, dark in ((2, False), (1, True), (0, False)):  # 0: no preference, the theme's (light)
            seen = len(self.service.reports_of("color_scheme"))
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                            "--object-path", "/org/freedesktop/portal/desktop",
                            "--method", "org.freedesktop.portal.Settings.Change", str(value)],
                           check=True, capture_output=True)
            changed = wait_for(f"the page to see {value}", lambda: self.service.reports_of("color_scheme")[seen:])
            self.assertEqual([r["dark"] for r in changed], [dark], value)

    # ---- notification clicks ----
    def test_a_click_on_a_notification_without_a_link_brings_the_window_forward(self):
        notifications = BusStandIn("notifications", self.environment.folder)
        self.addCleanup(notifications.stop)
        desktop = self.start()
        self.wait_for_report("desktop_ready")
        self.service.queue(kind="notification", title="Saved", body="All changes are saved.")
        shown = wait_for("the notification", lambda: notifications.records(lambda r: r.get("call") == "Notify"))[-1]
        desktop.minimize()
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                        "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.InvokeDefault",
                        str(shown["id"])], check=True, capture_output=True)
        wait_for("the window to come forward", desktop.active)
        self.assertEqual(len(self.service.reports_of("loaded")), 1, "the page stayed")

    # ---- print ----
    def test_ctrl_p_and_window_print_reach_the_print_operation(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="print-", dir=self.environment.folder))
        desktop, _ = self.start_on_page({"ZUN_E2E_PRINT_FOLDER": str(folder)})
        desktop.press("ctrl+p")
        def printed(name):
            file = folder / name
            return file.exists() and file.stat().st_size > 1000 and file.read_bytes().startswith(b"%PDF")
        wait_for("Ctrl+P's print", lambda: printed("print-1.pdf"), timeout=30)
        # Back on the service's page, which opens the page again, asking it to print.
        ready = len(self.service.reports_of("desktop_ready"))
        desktop.press("alt+Left")
        wait_for("the service's page", lambda: len(self.service.reports_of("desktop_ready")) > ready)
        self.service.queue(kind="click", href=SERVICE_ORIGIN + PAGE + "?print")
        wait_for("window.print()'s print", lambda: printed("print-2.pdf"), timeout=30)


if __name__ == "__main__":
    unittest.main()
