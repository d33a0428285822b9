"""The program on a Wayland desktop with no StatusNotifierItem host (as a
plain GNOME session is): weston, with its X11 backend inside the test's X
display so that it has a seat, shows the window; the service page loads and
answers, the unread count changes, and GTK and GLib have nothing to say."""
import os
import pathlib
import subprocess
import tempfile
import time

from harness import SERVICE_BLUE, DesktopTestCase, wait_for

SOCKET = "wayland-zun-e2e"


def share_of_colour(path, colour):
    """The share (0 to 1) of the screen's pixels within a few steps of colour."""
    rgb = "rgb({},{},{})".format(*colour)
    out = subprocess.run(["convert", str(path), "-fuzz", "4%", "-fill", "white", "-opaque", rgb, "-fill", "black",
                          "+opaque", "white", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


class WaylandTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.runtime = pathlib.Path(tempfile.mkdtemp(prefix="weston-", dir=cls.environment.folder))
        os.chmod(cls.runtime, 0o700)
        cls.compositor = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--width=1600", "--height=1000",
             "--no-config", f"--log={cls.runtime / 'weston.log'}"],
            env=dict(os.environ, XDG_RUNTIME_DIR=str(cls.runtime)),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the compositor's socket", lambda: (cls.runtime / SOCKET).exists())
        time.sleep(1)  # its shell client comes up after the socket

    @classmethod
    def tearDownClass(cls):
        cls.compositor.terminate()
        cls.compositor.wait(timeout=10)
        super().tearDownClass()

    def test_the_window_shows_the_service_and_nothing_is_printed(self):
        desktop = self.start(extra_env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": str(self.runtime / SOCKET)})
        self.wait_for_report("desktop_ready")
        desktop.screenshot_showing("wayland-service-page",
                                   lambda path: share_of_colour(path, SERVICE_BLUE) > 0.3)
        for count in (3, 0):
            self.assertEqual(self.invoke("desktop_unread", count=count)["ok"], True)
        time.sleep(1)
        self.assertEqual(desktop.warnings(), [], "no GTK or GLib warning")
