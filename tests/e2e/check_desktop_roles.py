"""The GTK backend's desktop roles on a real desktop session.

Drives desktop_roles_probe (the backend's DesktopIntegration, one command a
line) under Xvfb and a private session bus with stand-ins for the
notification service and the StatusNotifierWatcher, temporary HOME and XDG
folders, and a recording default browser. Run as
  xvfb-run -a dbus-run-session --config-file=session-bus.conf -- python3 -m unittest -v check_desktop_roles
with ZUN_E2E_PROBE naming the built probe.
"""
import ast
import json
import os
import pathlib
import queue
import re
import shutil
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from harness import wait_for

HERE = pathlib.Path(__file__).resolve().parent
PROBE = os.environ.get("ZUN_E2E_PROBE", "")
SYSTEM_PYTHON = "/usr/bin/python3"  # has python3-gi
APP_ID = "com.example.zunprobe"


def records(path):
    if not path.exists():
        return []
    return [json.loads(line) for line in path.read_text().splitlines() if line.strip()]


@unittest.skipUnless(PROBE and pathlib.Path(PROBE).exists(), "ZUN_E2E_PROBE does not name the built probe")
@unittest.skipUnless(os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS"),
                     "needs xvfb-run and dbus-run-session")
class DesktopRolesTest(unittest.TestCase):
    def setUp(self):
        self.home = pathlib.Path(tempfile.mkdtemp(prefix="zun-desk-e2e-"))
        runtime = self.home / "runtime"
        runtime.mkdir(mode=0o700)
        self.env = dict(os.environ, HOME=str(self.home), XDG_DATA_HOME=str(self.home / "data"),
                        XDG_CONFIG_HOME=str(self.home / "config"), XDG_CACHE_HOME=str(self.home / "cache"),
                        XDG_RUNTIME_DIR=str(runtime), XDG_DATA_DIRS="/usr/share")
        self.env.pop("XDG_CURRENT_DESKTOP", None)
        self._install_recording_browser()
        self.standins = {}
        for role in ("watcher", "notifications"):
            self._start_standin(role)
        self.lines = queue.Queue()
        self.probe = self._spawn_probe()
        self.expect("READY")

    def tearDown(self):
        if self.probe.poll() is None:
            self.probe.stdin.close()
            try:
                self.probe.wait(5)
            except subprocess.TimeoutExpired:
                self.probe.kill()
        for standin in self.standins.values():
            standin.terminate()
            standin.wait(5)
        shutil.rmtree(self.home, ignore_errors=True)

    # -- set-up helpers -------------------------------------------------------------

    def _install_recording_browser(self):
        recorder = self.home / "record-url.sh"
        recorder.write_text('#!/bin/sh\nprintf \'%s\\n\' "$1" >> "$HOME/opened-urls"\n')
        recorder.chmod(stat.S_IRWXU)
        applications = self.home / "data" / "applications"
        applications.mkdir(parents=True)
        (applications / "zun-e2e-browser.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Recording browser\nExec={recorder} %u\n"
            "MimeType=x-scheme-handler/https;\n")
        config = self.home / "config"
        config.mkdir()
        (config / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/https=zun-e2e-browser.desktop;\n")

    def _start_standin(self, role):
        record = self.home / f"{role}.jsonl"
        self.standins[role] = subprocess.Popen(
            [SYSTEM_PYTHON, str(HERE / "desktop_standins.py"), role], env=dict(self.env, ZUN_E2E_RECORD=str(record)))
        wait_for(f"the {role} stand-in", lambda: any(r.get("ready") == role for r in records(record)))

    def _spawn_probe(self):
        probe = subprocess.Popen([PROBE], env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True, bufsize=1)
        threading.Thread(target=lambda: [self.lines.put(line.rstrip("\n")) for line in probe.stdout],
                         daemon=True).start()
        return probe

    def send(self, command):
        self.probe.stdin.write(command + "\n")
        self.probe.stdin.flush()

    def lines_until(self, prefix, timeout=15.0):
        """The probe's lines before the first that starts with prefix, and the rest of that one."""
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                continue
            if line.startswith(prefix):
                return seen, line[len(prefix):]
            seen.append(line)
        raise AssertionError(f"no line starting {prefix!r}; saw {seen}")

    def expect(self, prefix, timeout=15.0):
        return self.lines_until(prefix, timeout)[1]

    def record_of(self, role):
        return records(self.home / f"{role}.jsonl")

    def tray_item(self, title):
        return wait_for(f"the indicator titled {title!r}",
                        lambda: next((r for r in self.record_of("watcher") if r.get("title") == title), None))

    def gdbus(self, *args):
        return subprocess.run(["gdbus", "call", "--session", *args], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def bus_names_of(self, pid):
        """The unique names of the process's connections to the session bus."""
        names = ast.literal_eval(self.gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                            "--method", "org.freedesktop.DBus.ListNames"))[0]
        owned = []
        for name in (n for n in names if n.startswith(":")):
            try:
                reply = self.gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                   "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
            except subprocess.CalledProcessError:
                continue  # gone meanwhile
            if int(re.search(r"\d+", reply).group()) == pid:
                owned.append(name)
        return owned

    def spoof_click(self, notification_id, destination=None):
        """ActionInvoked as the notification service would raise it, from this test's own connection."""
        target = ["--dest", destination] if destination else []
        subprocess.run(["gdbus", "emit", "--session", *target, "--object-path", "/org/freedesktop/Notifications",
                        "--signal", "org.freedesktop.Notifications.ActionInvoked", f"uint32 {notification_id}",
                        "'default'"], env=self.env, check=True, capture_output=True)

    # -- the roles --------------------------------------------------------------------

    def test_tray_indicator_menu_and_tooltip(self):
        item = self.tray_item("Lumeno")
        self.assertEqual(item["id"], "zun")
        self.assertEqual(item["status"], "Active")
        self.assertTrue(item["item_is_menu"], "a click shows the menu")
        self.assertEqual([label for _, label in item["menu"]], ["Open Lumeno", "Quit Lumeno"])
        self.assertTrue(pathlib.Path(item["icon"]).is_file(), "the icon image is written as a file")

        self.send("tooltip Lumeno: 3 unread")
        self.expect("TOOLTIP-OK")
        # Hosts that show a tooltip read it from ToolTip, not from the title.
        self.assertEqual(self.tray_item("Lumeno: 3 unread")["tooltip"], "Lumeno: 3 unread")

        for menu_id, label in item["menu"]:
            self.gdbus("--dest", item["owner"], "--object-path", item["menu_path"],
                       "--method", "com.canonical.dbusmenu.Event", str(menu_id), "clicked", "<''>", "0")
            self.assertEqual(self.expect("MENU:"), {"Open Lumeno": "zun:open", "Quit Lumeno": "zun:quit"}[label])

    def test_tray_item_registers_again_with_a_restarted_watcher(self):
        before = self.tray_item("Lumeno")
        watcher = self.standins["watcher"]
        watcher.terminate()
        watcher.wait(5)
        (self.home / "watcher.jsonl").unlink()
        self._start_standin("watcher")
        after = self.tray_item("Lumeno")
        self.assertEqual((after["owner"], after["id"], after["menu"]), (before["owner"], "zun", before["menu"]))

    def test_overlay_is_drawn_into_the_window_icon_and_removed(self):
        self.send("overlay on")
        self.assertEqual(self.expect("PIXELS:"), "184,32,37,255;0,0,255,255")
        self.send("overlay off")
        self.assertEqual(self.expect("PIXELS:"), "0,0,255,255;0,0,255,255")

    def test_toast_shown_clicked_and_cleared(self):
        self.send("permission")
        self.assertEqual(self.expect("SETTING:"), "Enabled")
        self.send("toast zun://activity/x?a=1&amp;b=2")
        self.expect("SHOW-OK")
        notify = wait_for("the Notify call", lambda: [r for r in self.record_of("notifications")
                                                      if r.get("call") == "Notify"])[0]
        self.assertEqual(notify["summary"], "Title &<>\"'")
        # The server takes body markup, so the plain body arrives escaped.
        self.assertEqual(notify["body"], "Body &lt;i&gt;&amp;amp;&lt;/i&gt;")
        self.assertEqual(notify["desktop_entry"], APP_ID)
        self.assertIn("default", notify["actions"])

        # A click that another bus peer claims, raised to all or sent to the probe
        # alone, is not believed: only the service's owner speaks for it.
        for destination in (None, *self.bus_names_of(self.probe.pid)):
            self.spoof_click(notify["id"], destination)
        time.sleep(0.5)
        self.send("permission")
        before, _ = self.lines_until("SETTING:")
        self.assertFalse([line for line in before if line.startswith("TOAST:")], before)

        self.gdbus("--dest", "org.freedesktop.Notifications", "--object-path", "/org/freedesktop/Notifications",
                   "--method", "org.freedesktop.Notifications.InvokeDefault", str(notify["id"]))
        self.assertEqual(self.expect("TOAST:"), "zun://activity/x?a=1&b=2")

        self.send("clear")
        self.expect("CLEAR-OK")
        closes = [r["id"] for r in self.record_of("notifications") if r.get("call") == "CloseNotification"]
        self.assertEqual(closes, [notify["id"]])

        self.standins.pop("notifications").terminate()
        time.sleep(0.5)
        self.send("permission")
        self.assertEqual(self.expect("SETTING:"), "Disabled")
        self.send("toast zun://activity/y")
        self.expect("SHOW-FAILED")

    def test_system_browser_gets_the_exact_url(self):
        url = "https://127.0.0.2:47443/a/b?c=d&e=%20f#frag"
        self.send(f"open {url}")
        self.expect("OPEN-OK")
        opened = self.home / "opened-urls"
        wait_for("the recording browser", opened.exists)
        self.assertEqual(opened.read_text().splitlines(), [url])
        self.send("open no-scheme-here")
        self.expect("OPEN-FAILED:")

    def test_second_launch_and_registered_scheme_reach_the_running_instance(self):
        second = subprocess.run([PROBE, "zun://open/thing?x=1"], env=self.env, timeout=20)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(self.expect("MESSAGE:"), "zun://open/thing?x=1")

        entry = self.home / "data" / "applications" / f"{APP_ID}.desktop"
        self.assertIn("MimeType=x-scheme-handler/tnwzun;x-scheme-handler/zun;", entry.read_text())
        mimeapps = (self.home / "config" / "mimeapps.list").read_text()
        self.assertIn("x-scheme-handler/https=zun-e2e-browser.desktop;", mimeapps, "other defaults are kept")
        for scheme, link in (("zun", "zun://open/via-xdg"), ("tnwzun", "tnwzun://auth/sso?token=abc")):
            subprocess.run(["xdg-open", link], env=self.env, check=True, timeout=20)
            self.assertEqual(self.expect("MESSAGE:"), link, scheme)
