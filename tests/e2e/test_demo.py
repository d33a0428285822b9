"""The demo path (scripts/run --standin, scripts/demo) as a newcomer meets it:
its arguments, a run with a link, the try page's buttons and links, and what a
run leaves behind, in the user's own folders and in the temporary folder:
nothing.

Each run here is scripts/demo with the e2e build (ZUN_DEMO_PROGRAM), by a user
whose home (the Desktop's) already registers a real build as the handler of
the program's links. The demo brings its own stand-in, on the fixed ports.
"""
import pathlib
import re
import socket
import subprocess
import tempfile
import unittest

import inspector
from harness import (BINARY, HERE, HTTP_PORT, PORT, SERVICE_ORIGIN, BusStandIn, Desktop, DesktopTestCase,
                     Environment, skip_reason, wait_for)

REPO = HERE.parent.parent
USAGE = "usage: scripts/run --standin [ready|never-ready] [LINK]   (LINK: a zun: or tnwzun: link)\n"
SCOPE = "0123456789abcdef" * 4  # the try page's activity link
REAL_BUILD_ENTRY = ("[Desktop Entry]\nType=Application\nName=Tarnwell Zun\nExec=/opt/tarnwell/tnw-zun-desktop %u\n"
                    "MimeType=x-scheme-handler/tnwzun;x-scheme-handler/zun;\n")


class DemoRun(Desktop):
    """One run of scripts/demo; its temporary folder goes in a folder of its own."""

    def __init__(self, environment, *args, extra_env=None, user_dirs=None):
        self.args = args
        self.user_dirs = user_dirs
        self.temp = pathlib.Path(tempfile.mkdtemp(prefix="tmp-", dir=environment.folder))
        super().__init__(environment, extra_env={"ZUN_DEMO_PROGRAM": BINARY, "TMPDIR": str(self.temp),
                                                 **(extra_env or {})})

    def command(self):
        # The user's own registration of the real build, there before the run.
        (self.home / ".local/share/applications/com.tarnwelldata.zun.desktop").write_text(REAL_BUILD_ENTRY)
        with open(self.home / ".config/mimeapps.list", "a") as defaults:
            defaults.write("x-scheme-handler/tnwzun=com.tarnwelldata.zun.desktop;\n"
                           "x-scheme-handler/zun=com.tarnwelldata.zun.desktop;\n")
        if self.user_dirs:
            (self.home / ".config/user-dirs.dirs").write_text(self.user_dirs)
        self.folders_before = self.users_folders()
        return ["bash", str(REPO / "scripts/demo"), *self.args]

    def wait_for_line(self, line, timeout=20.0):
        wait_for(f"the line {line!r}", lambda: line in self.program_output().splitlines(), timeout)

    def open_link_helper(self):
        """The command the demo prints for handing its run a link."""
        return wait_for("the demo's lines", lambda: re.search(
            r"^demo: to hand this run a link: (\S+) ", self.program_output(), re.M)).group(1)

    def users_folders(self):
        """Every file of the home but the test's own records: the program's
        output and the recording browser's list. The runtime folder is the
        session's, where the running program keeps its socket."""
        return {str(path.relative_to(self.home)): path.read_bytes() for path in sorted(self.home.rglob("*"))
                if path.is_file() and path.name not in ("program-output.txt", "opened-urls")
                and "runtime" not in path.relative_to(self.home).parts}


def ports_free():
    """No one listens on the stand-in's ports (connections that closed may linger)."""
    for port in (PORT, HTTP_PORT):
        with socket.socket() as probe:
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                return False
    return True


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = skip_reason()
        if reason:
            raise unittest.SkipTest(reason)
        cls.environment = Environment(serve=False)

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    def start(self, *args, extra_env=None, user_dirs=None):
        run = DemoRun(self.environment, *args, extra_env=extra_env, user_dirs=user_dirs)
        self.addCleanup(run.stop)
        return run

    def assertLeftNothing(self, run):
        self.assertEqual(list(run.temp.iterdir()), [], "the temporary folder, with the CA's key, is gone")
        self.assertTrue(ports_free(), "the stand-in has ended")

    def test_a_wrong_argument_ends_with_the_usage_line_before_anything_else(self):
        for args in (["bogus"], ["ready", "zun://open?path=/acme/chat", "third"],
                     ["never-ready", "https://example.org/"], ["zun://open?path=/acme/chat", "ready"]):
            with self.subTest(args=args):
                temp = pathlib.Path(self.environment.folder) / "usage"
                temp.mkdir(exist_ok=True)
                done = subprocess.run(["bash", str(REPO / "scripts/run"), "--standin", *args], capture_output=True,
                                      text=True, timeout=30, env={"PATH": "/usr/bin:/bin", "TMPDIR": str(temp)})
                self.assertEqual((done.returncode, done.stdout, done.stderr), (2, "", USAGE))
                self.assertEqual(list(temp.iterdir()), [])

    def test_a_run_takes_its_link_and_later_ones_and_leaves_the_users_folders_alone(self):
        run = self.start("zun://open?path=/acme/chat")
        run.wait_for_line(f"GET {SERVICE_ORIGIN}/acme/chat 200")

        # The link forms, handed to the running demo as its terminal says.
        helper = run.open_link_helper()
        for link, request in (
                ("zun://open?path=/acme/tickets/T-17", "/acme/tickets/T-17"),
                (f"zun://activity?slug=acme&scope={SCOPE}&event=chat:c1",
                 f"/desktop/activate?slug=acme&scope={SCOPE}&event=chat%3Ac1"),
                ("tnwzun://auth/sso?token=stand-in-token&returnTo=%2Facme%2Fchat",
                 "/desktop/sso?token=stand-in-token&returnTo=%2Facme%2Fchat")):
            with self.subTest(link=link):
                handed = subprocess.run([helper, link], env=run.env, capture_output=True, timeout=30)
                self.assertEqual(handed.returncode, 0, handed.stderr)
                run.wait_for_line(f"GET {SERVICE_ORIGIN}{request} 200")

        run.close_window()
        self.assertEqual(run.process.wait(timeout=20), 0)
        self.assertLeftNothing(run)
        self.assertEqual(run.users_folders(), run.folders_before, "the user's registration and folders are untouched")

    def test_a_failing_program_still_ends_the_stand_in_and_removes_the_folder(self):
        run = self.start(extra_env={"ZUN_DEMO_PROGRAM": "false"})
        self.assertEqual(run.process.wait(timeout=30), 1)
        self.assertLeftNothing(run)

    def test_the_try_page_shows_each_answer(self):
        notifications = BusStandIn("notifications", self.environment.folder)
        self.addCleanup(notifications.stop)
        run = self.start(extra_env=inspector.ENVIRONMENT, user_dirs='XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
        run.wait_for_line(f"GET {SERVICE_ORIGIN}/try.js 200")
        page = wait_for("the page's inspector", self._inspector, timeout=30)
        self.addCleanup(page.close)
        wait_for("the page to be ready", lambda: page.evaluate(
            "document.getElementById('ready').textContent") == "The program knows the service is ready.")

        for label, answer in (
                ("Ask permission", "Notification permission: granted."),
                ("Send one", "Notification sent."),
                ("Clear them", "Notifications cleared."),
                ("3", "Unread count set to 3."),
                ("120", "Unread count set to 120."),
                ("Report it", "Update channel: stable (no override)."),
                ("Check", "Update 0.2.0 found (this is 0.1.7).")):
            with self.subTest(button=label):
                button = f"[...document.querySelectorAll('button')].find((b) => b.textContent === {label!r})"
                page.evaluate(button + ".click(); 0")
                answered = button + ".closest('tr').querySelector('output').textContent"
                shown = wait_for("the answer", lambda: (text := page.evaluate(answered)) and not text.endswith("…")
                                 and text)
                self.assertEqual(shown, answer)
        toast = wait_for("the toast", lambda: notifications.records(lambda r: r.get("call") == "Notify"))[-1]
        self.assertEqual((toast["summary"], toast["body"]), ("New message in acme", "Ada: the stand-in says hello"))
        run.wait_for_line(f"GET {SERVICE_ORIGIN}/api/desktop/updates/stable 200")
        run.screenshot("try-page")

        # The outside site reaches the user's own browser (the recording one
        # of the user's own folders), through the demo.
        page.evaluate("document.getElementById('outside').click(); 0")
        wait_for("the user's browser to get the outside site", lambda: run.opened_urls() == ["https://example.org/"])
        run.wait_for_line("demo: the program asks your browser to open https://example.org/")
        page.evaluate("document.getElementById('sign-in').click(); 0")
        wait_for("the hand-off panel", lambda: "Finish signing in with your browser." in page.evaluate(
            "document.body.innerText"))
        wait_for("the browser to get the sign-in", lambda: len(run.opened_urls()) == 2)
        self.assertTrue(run.opened_urls()[1].startswith(SERVICE_ORIGIN + "/api/desktop/auth/start?"))
        page.evaluate("document.getElementById('route').click(); 0")
        run.wait_for_line(f"GET {SERVICE_ORIGIN}/acme/tickets/T-17 200")

        # A download lands in the folder that the user's own user-dirs.dirs names.
        page.evaluate("document.getElementById('download').click(); 0")
        fetched = run.home / "Fetched/stand-in-report.txt"
        wait_for("the download in the user's Downloads folder", fetched.exists)
        self.assertEqual(fetched.read_text(), "stand-in file stand-in-report.txt\n")

    @staticmethod
    def _inspector():
        try:
            return inspector.PageInspector()
        except OSError:
            return None  # the inspector's server is not up yet


class DemoBesideAStandInTest(DesktopTestCase):
    def test_a_port_in_use_ends_the_demo_at_once_and_leaves_nothing(self):
        run = DemoRun(self.environment)
        self.addCleanup(run.stop)
        self.assertEqual(run.process.wait(timeout=30), 1)
        self.assertEqual(run.program_output(),
                         f"stand-in: port {PORT} is already in use (is another stand-in or demo running?)\n")
        self.assertEqual(list(run.temp.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
