"""The program on the desktop: links from a second launch and from xdg-open,
its desktop entry, the tray, the window icon's unread disc and the launcher
entry's count, toasts, and the page scripts of the opener and the
notification facility, in the real web view.

The session bus of the run (dbus-run-session) carries desktop_standins.py's
StatusNotifierWatcher for the whole module, and its notification service and
launcher-entry monitor for the tests that want them.
"""
import pathlib
import subprocess
import tempfile
import time
import unittest

import inspector
from harness import (APEX_ORIGIN, BINARY, DESKTOP_ENTRY_TOOL, OUTSIDE_ORIGIN, SERVICE_ORIGIN, BusStandIn,
                     DesktopTestCase, wait_for)

SCOPE = "a" * 64
ACTIVITY_LINK = f"zun://activity?slug=acme&scope={SCOPE}&event=chat:c1"
ACTIVATION_URL = f"{SERVICE_ORIGIN}/desktop/activate?slug=acme&scope={SCOPE}&event=chat%3Ac1"
OFFLINE_URL = "zun-local://localhost/index.html"
RED_DISC = 0xFFB82025  # ARGB, as _NET_WM_ICON holds it
APP_ID = "com.tarnwelldata.zun"
DESKTOP_ENTRY_URI = f"application://{APP_ID}.desktop"


def not_allowed(command):
    return f"command {command} not allowed by the application's capabilities"


class DesktopTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.watcher = BusStandIn("watcher", cls.environment.folder)

    @classmethod
    def tearDownClass(cls):
        cls.watcher.stop()
        super().tearDownClass()

    # ---- helpers ----
    def notification_service(self):
        service = BusStandIn("notifications", self.environment.folder)
        self.addCleanup(service.stop)
        return service

    def start_ready(self, extra_env=None):
        desktop = self.start(extra_env=extra_env)
        instance = self.wait_for_report("desktop_ready")["instance"]
        return desktop, instance

    def wait_for_page(self, href):
        return self.wait_for_report("loaded", where=lambda r: r["href"] == href)

    def assertPageStayed(self, instance):
        self.service.queue(kind="ping")
        self.wait_for_report("ping", where=lambda r: r["instance"] == instance)
        self.assertEqual(len(self.service.reports_of("loaded")), 1, "no other page loaded")

    def indicator(self, owner, title):
        return wait_for(f"the indicator titled {title!r}", lambda: self.watcher.records(
            lambda r: r.get("title") == title and (owner is None or r["owner"] == owner)))[-1]

    # ---- links ----
    def test_second_launch_and_xdg_open_bring_links_to_the_running_window(self):
        desktop, instance = self.start_ready()
        second = desktop.launch_again()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertPageStayed(instance)
        self.assertNotIn("event=deep_link_queued", desktop.log_text())

        for link, href in ((ACTIVITY_LINK, ACTIVATION_URL),
                           ("zun://open?path=/acme/chat", SERVICE_ORIGIN + "/acme/chat")):
            with self.subTest(link=link):
                desktop.minimize()
                second = desktop.launch_again(link)
                self.assertEqual(second.returncode, 0, second.stderr)
                self.wait_for_page(href)
                wait_for("the window to come forward", desktop.active)

        # The program made itself the handler of its links at start, with the
        # very desktop entry that is installed with it, naming this program;
        # its window has the class that the entry names.
        installed = subprocess.run([DESKTOP_ENTRY_TOOL, BINARY], capture_output=True, text=True, check=True).stdout
        self.assertEqual(desktop.desktop_entry(f"{APP_ID}.desktop"), installed)
        self.assertIn(f"\nStartupWMClass={APP_ID}\n", installed)
        self.assertEqual(desktop.wm_class(), (APP_ID, APP_ID))
        href = SERVICE_ORIGIN + "/acme/tickets/T-17"
        opened = desktop.xdg_open("zun://open?path=/acme/tickets/T-17")
        self.assertEqual(opened.returncode, 0, opened.stderr)
        self.wait_for_page(href)
        self.assertEqual(desktop.process.poll(), None, "one program runs throughout")

    def test_run_from_its_installed_place_it_keeps_no_entry_of_its_own_for_the_user(self):
        # Where it was installed: a system data folder that holds its very entry.
        share = pathlib.Path(tempfile.mkdtemp(prefix="share-", dir=self.environment.folder))
        installed = subprocess.run([DESKTOP_ENTRY_TOOL, BINARY], capture_output=True, text=True, check=True).stdout
        (share / "applications").mkdir()
        (share / "applications" / f"{APP_ID}.desktop").write_text(installed)
        # A copy that an earlier run wrote for the user, which would outlive the package.
        home = pathlib.Path(tempfile.mkdtemp(prefix="home-", dir=self.environment.folder))
        user_copy = home / ".local/share/applications" / f"{APP_ID}.desktop"
        user_copy.parent.mkdir(parents=True)
        user_copy.write_text(installed)
        desktop = self.start(home=home, extra_env={"XDG_DATA_DIRS": f"{share}:/usr/local/share:/usr/share"})
        self.wait_for_report("desktop_ready")
        wait_for("the user's copy to go", lambda: not user_copy.exists())
        # The installed entry is the handler of the links.
        self.assertIn(f"x-scheme-handler/zun={APP_ID}.desktop;", (home / ".config/mimeapps.list").read_text())
        opened = desktop.xdg_open("zun://open?path=/acme/chat")
        self.assertEqual(opened.returncode, 0, opened.stderr)
        self.wait_for_page(SERVICE_ORIGIN + "/acme/chat")
        self.assertFalse(user_copy.exists())

    def test_a_start_up_sign_in_link_is_handled_and_gone_from_the_command_line(self):
        desktop = self.start(args=["tnwzun://auth/sso?token=e2e-start-token"])
        wait_for("the sign-in page", lambda: self.service.hits_of(
            lambda h: h["path"].startswith("/desktop/sso?token=e2e-start-token&")))
        # Any local user can read a running process's command line.
        command_line = pathlib.Path(f"/proc/{desktop.process.pid}/cmdline").read_bytes()
        self.assertEqual(command_line.split(b"\0")[0], BINARY.encode())
        self.assertNotIn(b"tnwzun", command_line)
        self.assertNotIn(b"e2e-start-token", command_line)

    # ---- tray, window icon and launcher entry ----
    def test_unread_count_titles_the_indicator_marks_the_window_icon_and_counts_on_the_launcher(self):
        launcher = BusStandIn("launcher", self.environment.folder)
        self.addCleanup(launcher.stop)
        before = {r["owner"] for r in self.watcher.records(lambda r: "owner" in r)}
        desktop, _ = self.start_ready()
        item = self.indicator(None, "Lumeno")
        self.assertNotIn(item["owner"], before, "the indicator of this run")
        self.assertEqual([label for _, label in item["menu"]], ["Open Lumeno", "Quit Lumeno"])
        plain = desktop.icon_pixel(0.75, 0.75)
        self.assertNotEqual(plain, RED_DISC)

        def launcher_updates():
            return [(r["app_uri"], r["properties"]) for r in launcher.records(lambda r: r.get("signal") == "Update")]

        def indicator_icon():
            return self.watcher.records(lambda r: r.get("owner") == item["owner"])[-1]["icon"]

        self.assertEqual(self.invoke("desktop_unread", count=3)["ok"], True)
        self.indicator(item["owner"], "Lumeno: 3 unread")
        wait_for("the disc on the window icon", lambda: desktop.icon_pixel(0.75, 0.75) == RED_DISC)
        # Panels that show no tooltip still show the dot: it is on the tray icon too.
        marked = wait_for("the dot on the tray icon", lambda: indicator_icon() != item["icon"] and indicator_icon())
        corner = subprocess.run(["convert", marked, "-format", "%[pixel:p{w*3/4,h*3/4}]", "info:"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("(184,32,37", corner, "the red disc at the corner")
        wait_for("the launcher's count", lambda: len(launcher_updates()) == 1)
        self.assertEqual(launcher_updates(),
                         [(DESKTOP_ENTRY_URI, {"count": 3, "count-visible": True})])

        self.assertEqual(self.invoke("desktop_unread", count=0)["ok"], True)
        wait_for("the indicator's title back", lambda: self.watcher.records(
            lambda r: r.get("owner") == item["owner"])[-1]["title"] == "Lumeno")
        wait_for("the plain window icon", lambda: desktop.icon_pixel(0.75, 0.75) == plain)
        wait_for("the plain tray icon", lambda: indicator_icon() == item["icon"])
        wait_for("the launcher's count hidden", lambda: len(launcher_updates()) == 2)
        self.assertEqual(launcher_updates()[-1], (DESKTOP_ENTRY_URI, {"count": 0, "count-visible": False}))

        quit_id = next(menu_id for menu_id, label in item["menu"] if label == "Quit Lumeno")
        subprocess.run(["gdbus", "call", "--session", "--dest", item["owner"], "--object-path", item["menu_path"],
                        "--method", "com.canonical.dbusmenu.Event", str(quit_id), "clicked", "<''>", "0"],
                       check=True, capture_output=True)
        self.assertEqual(desktop.process.wait(timeout=15), 0)

    # ---- toasts ----
    def test_toast_is_shown_cleared_and_its_click_opens_the_activity(self):
        notifications = self.notification_service()
        desktop, _ = self.start_ready()
        self.assertEqual(self.invoke("desktop_notification_permission", request=False)["value"], "granted")

        toast = {"target": ACTIVITY_LINK, "title": "New message", "body": "Ada: are you there?"}
        self.assertEqual(self.invoke("desktop_notification_send", **toast)["ok"], True)
        shown = wait_for("the toast", lambda: notifications.records(lambda r: r.get("call") == "Notify"))[-1]
        self.assertEqual((shown["summary"], shown["body"]), (toast["title"], toast["body"]))
        self.assertEqual(self.invoke("desktop_notification_clear")["ok"], True)
        wait_for("the toast closed", lambda: notifications.records(
            lambda r: r.get("call") == "CloseNotification" and r["id"] == shown["id"]))

        self.assertEqual(self.invoke("desktop_notification_send", **toast)["ok"], True)
        again = wait_for("the second toast", lambda: notifications.records(
            lambda r: r.get("call") == "Notify" and r["id"] != shown["id"]))[-1]
        desktop.minimize()
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                        "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.InvokeDefault",
                        str(again["id"])], check=True, capture_output=True)
        self.wait_for_page(ACTIVATION_URL)
        wait_for("the window to come forward", desktop.active)
        # The toasts' bus is reached from task threads: GLib has nothing to object to.
        self.assertNotIn("CRITICAL", desktop.program_output())

    def test_notification_permission_is_denied_without_a_notification_service(self):
        self.start_ready()
        self.assertEqual(self.invoke("desktop_notification_permission", request=False)["value"], "denied")

    # ---- page scripts ----
    def test_page_scripts_of_the_opener_and_the_notification_facility(self):
        notifications = self.notification_service()
        desktop, instance = self.start_ready()

        version = self.invoke("plugin:app|version")
        self.assertEqual((version["ok"], version["value"]), (True, "0.1.7"))
        self.service.queue(kind="iframe", src=APEX_ORIGIN + "/frame?command=plugin:app%7Cversion")
        framed = self.wait_for_report("frame_call")
        self.assertEqual((framed["origin"], framed["ok"]), (APEX_ORIGIN, False))
        self.assertEqual(framed["error"], not_allowed("plugin:app|version"))

        self.service.queue(kind="notification", title="t", body="b")
        self.assertEqual(self.wait_for_report("notification")["outcome"], "show")
        shown = wait_for("the notification", lambda: notifications.records(lambda r: r.get("call") == "Notify"))
        self.assertEqual([(r["summary"], r["body"]) for r in shown], [("t", "b")])

        # Real mouse clicks on a link across the page. A plain link goes to the
        # browser (so the clicks land); target="_blank" and Ctrl open nothing,
        # where without the script the guard would hand them to the browser too.
        clicks = ((OUTSIDE_ORIGIN + "/plain-1", None, None), (OUTSIDE_ORIGIN + "/blank", "_blank", None),
                  (OUTSIDE_ORIGIN + "/ctrl", None, "ctrl"), (OUTSIDE_ORIGIN + "/plain-2", None, None))
        for count, (href, target, modifier) in enumerate(clicks, 1):
            self.service.queue(kind="target", href=href, target=target)
            wait_for("the link on the page", lambda: len(self.service.reports_of("target")) == count)
            desktop.click_at(0.5, 0.5, modifier)
            if not target and not modifier:
                wait_for("the browser to get " + href, lambda: href in desktop.opened_urls())
        time.sleep(1.0)
        self.assertEqual(desktop.opened_urls(), [clicks[0][0], clicks[-1][0]])
        self.assertEqual(self.service.hits_of(lambda h: h["host"].startswith("127.0.0.2")), [])
        self.assertPageStayed(instance)

    def test_notification_calls_from_the_offline_page_are_refused(self):
        # The built-in page takes no test script: the engine's remote inspector runs it there.
        notifications = self.notification_service()
        desktop, _ = self.start_ready(inspector.ENVIRONMENT)
        self.service.queue(kind="click", href=OFFLINE_URL)
        page = wait_for("the offline page's inspector", lambda: self._inspect_offline_page())
        self.addCleanup(page.close)

        notify = page.settle("window.__ZUN__.invoke('plugin:notification|notify', {options: {title: 't', body: 'b'}})")
        self.assertEqual(notify, {"error": not_allowed("plugin:notification|notify")})
        shown = page.settle("new Promise((done) => { const shown = new Notification('t', {body: 'b'});"
                            " shown.onshow = () => done('show'); shown.onerror = () => done('error'); })")
        self.assertEqual(shown, {"value": "error"})
        self.assertEqual(page.settle("Notification.requestPermission()"), {"value": "default"})
        self.assertEqual(notifications.records(lambda r: r.get("call") == "Notify"), [])

    def _inspect_offline_page(self):
        try:
            page = inspector.PageInspector()
        except OSError:
            return None  # the inspector's server is not up yet
        if page.evaluate("location.href") == OFFLINE_URL:
            return page
        page.close()
        return None


if __name__ == "__main__":
    unittest.main()
