"""The tray icon on a desktop whose panel has an XEMBED system tray and no
StatusNotifierItem host (trayer here, as on many window-manager desktops): the
icon sits in that tray with the unread title as its tooltip and the dot
following the count, either click opens its menu, its Quit quits, and the start
prints no GTK or GLib warning."""
import subprocess
import time

from harness import DesktopTestCase, wait_for

APP_ID = "com.tarnwelldata.zun"
TRAY_HEIGHT = 32


def windows_of_the_program():
    """(id, x, y, width, height) of every visible window of the program's class."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", APP_ID], capture_output=True,
                           text=True).stdout.split()
    shown = []
    for window in found:
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                             text=True).stdout
        values = dict(line.split("=", 1) for line in out.split())
        if values:
            shown.append((window, *(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))))
    return shown


def region_mean(path, x, y, width, height):
    out = subprocess.run(["convert", str(path), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-format",
                          "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]", "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return tuple(round(float(v)) for v in out)


def is_red(colour):
    red, green, blue = colour
    return red > green + 60 and red > blue + 60


class SystemTrayTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.panel = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--height", str(TRAY_HEIGHT),
                                      "--widthtype", "request"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    @classmethod
    def tearDownClass(cls):
        cls.panel.terminate()
        cls.panel.wait(timeout=10)
        super().tearDownClass()

    def tray_icon(self):
        """The icon in the tray: the program's one window of the tray's height."""
        return wait_for("the icon in the tray", lambda: [w for w in windows_of_the_program()
                                                         if 0 < w[4] <= TRAY_HEIGHT])[0]

    def corner(self, desktop, name, icon):
        """Mean colour of the icon near its bottom-right corner, where the dot goes."""
        _, x, y, width, height = icon
        return region_mean(desktop.screenshot(name), x + width * 6 // 10, y + height * 6 // 10, width * 3 // 10,
                           height * 3 // 10)

    @staticmethod
    def point_at(icon, *then):
        """The pointer to the icon's middle, then the xdotool commands `then` (a click)."""
        subprocess.run(["xdotool", "mousemove", str(icon[1] + icon[3] // 2), str(icon[2] + icon[4] // 2), *then],
                       check=True)

    def test_the_icon_in_the_tray_shows_the_unread_state_and_opens_its_menu(self):
        desktop = self.start()
        self.wait_for_report("desktop_ready")
        icon = self.tray_icon()
        time.sleep(1)
        self.assertEqual(desktop.warnings(), [], "no GTK or GLib warning at start")
        self.assertFalse(is_red(self.corner(desktop, "system-tray-plain", icon)))

        self.assertEqual(self.invoke("desktop_unread", count=3)["ok"], True)
        wait_for("the dot on the tray icon", lambda: is_red(self.corner(desktop, "system-tray-unread", icon)))
        # The title is the icon's tooltip: it shows under the pointer.
        self.point_at(icon)
        tooltip = wait_for("the tooltip", lambda: [w for w in windows_of_the_program()
                                                   if w[0] not in (icon[0], desktop.window())])
        self.assertGreater(tooltip[0][2], icon[2], "below the icon")
        desktop.screenshot("system-tray-tooltip")  # "Lumeno: 3 unread"
        self.assertEqual(self.invoke("desktop_unread", count=0)["ok"], True)
        wait_for("the plain tray icon", lambda: not is_red(self.corner(desktop, "system-tray-plain-again", icon)))

        # Either button opens the menu: "Open Lumeno", then "Quit Lumeno".
        def menu_shown():
            return [w for w in windows_of_the_program() if w[0] not in (icon[0], desktop.window()) and w[4] > 30]
        for button in ("1", "3"):
            with self.subTest(button=button):
                self.point_at(icon, "click", button)
                wait_for("the tray menu", menu_shown)
                desktop.screenshot(f"system-tray-menu-{button}")
                subprocess.run(["xdotool", "key", "Escape"], check=True)
                wait_for("the menu closed", lambda: not menu_shown())
        self.point_at(icon, "click", "3")
        wait_for("the tray menu", menu_shown)
        subprocess.run(["xdotool", "key", "--delay", "150", "Down", "Down", "Return"], check=True)
        self.assertEqual(desktop.process.wait(timeout=15), 0)
