"""Drives the real program for the e2e tests.

Each Desktop starts tnw-zun-desktop with a temporary HOME and XDG folders of
its own, inside the X display and session bus that the CTest command gives
(xvfb-run, dbus-run-session), with openbox as the window manager. The stand-in
service's test CA is trusted for the program's process only: it runs in a
private mount namespace in which the system's CA bundle is replaced by one that
also holds the test CA (GnuTLS, under WebKit's network process, reads no
environment variable for its trust store).
"""
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "fixtures" / "standin"))
import standin  # noqa: E402

BINARY = os.environ.get("ZUN_E2E_BINARY", "")
DESKTOP_ENTRY_TOOL = os.environ.get("ZUN_E2E_DESKTOP_ENTRY_TOOL", "")  # writes the installed entry
ARTIFACTS = pathlib.Path(os.environ.get("ZUN_E2E_ARTIFACTS", HERE / "artifacts"))
SERVICE = urllib.parse.urlsplit(os.environ.get("ZUN_E2E_SERVICE_ORIGIN", "https://localhost:47443"))
APEX = urllib.parse.urlsplit(os.environ.get("ZUN_E2E_APEX_ORIGIN", "https://127.0.0.1:47443"))
PORT = SERVICE.port or 443
HTTP_PORT = 47480
SERVICE_ORIGIN = f"https://localhost:{PORT}"
APEX_ORIGIN = f"https://127.0.0.1:{PORT}"
OUTSIDE_ORIGIN = f"https://127.0.0.2:{PORT}"
HTTP_SERVICE_ORIGIN = f"http://localhost:{HTTP_PORT}"
LOG_NAME = "com.tarnwelldata.zun/logs/desktop.log"

# Colours of the pages, as the screenshots show them.
SERVICE_BLUE = (0x1F, 0x6F, 0xEB)
OFFLINE_GROUND = (0xF7, 0xF5, 0xEF)


def colour_near(actual, expected, tolerance=12):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def wait_for(what, predicate, timeout=15.0, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def skip_reason():
    if not BINARY or not pathlib.Path(BINARY).exists():
        return "ZUN_E2E_BINARY does not name the built program"
    if (SERVICE.scheme, SERVICE.hostname) != ("https", "localhost") or APEX.geturl() != APEX_ORIGIN:
        return "the build is not pointed at the stand-in (configure with -DZUN_E2E=ON)"
    if not os.environ.get("DISPLAY"):
        return "no X display (run under xvfb-run)"
    for tool in ("openbox", "unshare", "import", "convert", "xdotool", "openssl", "localedef"):
        if not shutil.which(tool):
            return f"{tool} is not installed (scripts/setup)"
    return None


class Environment:
    """One stand-in, one test CA and one window manager for a test module;
    serve=False leaves the stand-in's ports to a run that brings its own."""

    def __init__(self, serve=True):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="zun-e2e-"))
        self.service = None
        if serve:
            standin.make_test_ca(self.folder / "certs")
            self.service = standin.StandIn(PORT, HTTP_PORT, self.folder / "certs").start()
        self.window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def locale_folder(self, language):
        """A compiled locale for this run only (LOCPATH): the program's
        language comes from setlocale, which needs the locale to exist."""
        folder = self.folder / "locales"
        if not (folder / language).exists():
            folder.mkdir(exist_ok=True)
            name, charset = language.split(".")
            subprocess.run(["localedef", "-i", name, "-f", charset, str(folder / language)],
                           check=True, capture_output=True)
        return folder

    @property
    def trust_bundle(self):
        return self.folder / "certs" / "trust-bundle.pem"

    def close(self):
        self.window_manager.terminate()
        self.window_manager.wait(timeout=10)
        if self.service:
            self.service.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class Desktop:
    """One run of the program, with its own home, or with the home of an
    earlier run (whose data the program then finds); binary names another
    program to start in the same way (the benchmark's bare web view)."""

    def __init__(self, environment, language=None, extra_env=None, args=(), home=None, binary=None):
        self.environment = environment
        self.binary = binary or BINARY
        self.program_args = tuple(args)
        self.home = pathlib.Path(home or tempfile.mkdtemp(prefix="home-", dir=environment.folder))
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        env.update(self._folders())
        # The tests' bus has no accessibility bus, whose absence GTK reports on
        # standard error; a desktop session has one.
        env["NO_AT_BRIDGE"] = "1"
        if language:
            env.update({"LANGUAGE": language.split(".")[0], "LANG": language,
                        "LOCPATH": str(environment.locale_folder(language))})
        else:
            env.update({"LANG": "C.UTF-8"})
        env.update(extra_env or {})
        self.env = env
        self._install_recording_browser()
        self.output = open(self.home / "program-output.txt", "wb")
        self.process = subprocess.Popen(self.command(), env=env, stdout=self.output, stderr=subprocess.STDOUT)

    def command(self):
        """What starts the run: in a private mount namespace, bind the bundle
        with the test CA over the system bundle, then start the program;
        nothing else sees it."""
        script = 'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$@"'
        return ["unshare", "--mount", "sh", "-c", script, str(self.environment.trust_bundle), self.binary,
                *self.program_args]

    def _folders(self):
        folders = {
            "HOME": self.home,
            "XDG_DATA_HOME": self.home / ".local/share",
            "XDG_CONFIG_HOME": self.home / ".config",
            "XDG_CACHE_HOME": self.home / ".cache",
            "XDG_STATE_HOME": self.home / ".local/state",
            "XDG_RUNTIME_DIR": self.home / "runtime",
        }
        for folder in folders.values():
            folder.mkdir(parents=True, exist_ok=True)
        os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)
        return {k: str(v) for k, v in folders.items()}

    def _install_recording_browser(self):
        applications = self.home / ".local/share/applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "zun-e2e-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recording browser\nNoDisplay=true\n"
            f"Exec={HERE / 'record_url.sh'} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        (self.home / ".config/mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/http=zun-e2e-browser.desktop\n"
            "x-scheme-handler/https=zun-e2e-browser.desktop\n")

    # ---- what the user sees ----
    def window(self):
        """The X window of the main window, once it is mapped."""
        found = wait_for("the main window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Tarnwell Zun$"],
            capture_output=True, text=True).stdout.split())
        return found[0]

    def geometry(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window()],
                             capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def press(self, *keys):
        window = self.window()
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, capture_output=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "120", *keys], check=True)

    def screenshot(self, name):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / f"{name}.png"
        time.sleep(0.7)  # let the last paint reach the screen
        subprocess.run(["import", "-window", "root", str(path)], check=True)
        return path

    def screenshot_showing(self, name, check, timeout=15.0):
        """A screenshot once check(path) holds: painting can lag behind the
        page's own report on a loaded machine."""
        def shown():
            path = self.screenshot(name)
            return path if check(path) else None
        return wait_for(f"the screen to show {name}", shown, timeout, 0.3)

    def region_stats(self, path, x_from, y_from, x_to, y_to):
        """Mean colour (0-255) and standard deviation (0-1) of a part of the
        window, given as fractions of its size."""
        x, y, width, height = self.geometry()
        crop = (f"{int(width * (x_to - x_from))}x{int(height * (y_to - y_from))}"
                f"+{x + int(width * x_from)}+{y + int(height * y_from)}")
        out = subprocess.run(["convert", str(path), "-crop", crop, "+repage", "-format",
                              "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b] %[fx:standard_deviation]",
                              "info:"], capture_output=True, text=True, check=True).stdout.split()
        return tuple(round(float(v)) for v in out[:3]), float(out[3])

    # ---- the program's files ----
    def log_text(self):
        path = self.home / ".local/share" / LOG_NAME
        return path.read_text(errors="replace") if path.exists() else ""

    def program_output(self):
        self.output.flush()
        return (self.home / "program-output.txt").read_text(errors="replace")

    def warnings(self):
        """The GTK and GLib warnings (CRITICAL or WARNING lines) the program and
        its web processes printed. Those of WebKit's network process, told by
        the pid in GLib's "(name:pid)" prefix while it runs, are left out: none
        of our code runs there, and Debian 12's GnuTLS module of GIO, which it
        uses, prints a g_object_unref CRITICAL at times when a connection to a
        service that went away is torn down."""
        def from_network_process(line):
            prefix = line.split(")", 1)[0]
            pid = prefix.rsplit(":", 1)[-1]
            if not prefix.startswith("(") or not pid.isdigit():
                return False
            try:
                return pathlib.Path(f"/proc/{pid}/comm").read_text().strip() == "WebKitNetworkPr"
            except OSError:
                return False
        return [line for line in self.program_output().splitlines()
                if ("CRITICAL" in line or "WARNING" in line) and not from_network_process(line)]

    def opened_urls(self):
        path = self.home / "opened-urls"
        return path.read_text().split() if path.exists() else []

    def window_icon(self):
        """The largest image of the window's _NET_WM_ICON as (width, height,
        ARGB values), as a taskbar reads it."""
        out = subprocess.run(["xprop", "-id", self.window(), "-notype", "-f", "_NET_WM_ICON", "32c",
                              "_NET_WM_ICON"], capture_output=True, text=True, check=True).stdout
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()] if "=" in out else []
        images = []
        while len(values) >= 2:
            width, height = values[0], values[1]
            images.append((width, height, values[2:2 + width * height]))
            values = values[2 + width * height:]
        return max(images, key=lambda image: image[0], default=(0, 0, []))

    def wm_class(self):
        """The main window's WM_CLASS as (instance, class), by which docks find its desktop entry."""
        out = subprocess.run(["xprop", "-id", self.window(), "WM_CLASS"], capture_output=True, text=True,
                             check=True).stdout
        return tuple(part.strip().strip('"') for part in out.split("=", 1)[1].split(","))

    def desktop_entry(self, name):
        """The text of a desktop entry in the user's applications folder."""
        return (self.home / ".local/share/applications" / name).read_text()

    def icon_pixel(self, x_fraction, y_fraction):
        width, height, pixels = self.window_icon()
        return pixels[int(height * y_fraction) * width + int(width * x_fraction)]

    def active(self):
        """Whether the main window is shown and has the focus."""
        window = self.window()
        active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
        return active == window

    def minimize(self):
        window = self.window()
        subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True)
        wait_for("the window to be minimized", lambda: not subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Tarnwell Zun$"],
            capture_output=True, text=True).stdout.split())

    def point_at(self, x_fraction, y_fraction):
        """Moves the pointer to a point of the window, given as fractions of its size."""
        _, _, width, height = self.geometry()
        subprocess.run(["xdotool", "mousemove", "--window", self.window(), str(int(width * x_fraction)),
                        str(int(height * y_fraction))], check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)

    def click_at(self, x_fraction, y_fraction, modifier=None):
        """A real mouse click at a point of the window, given as fractions of its size."""
        window = self.window()
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, capture_output=True)
        _, _, width, height = self.geometry()
        held = ["keydown", modifier] if modifier else []
        released = ["keyup", modifier] if modifier else []
        subprocess.run(["xdotool", "mousemove", "--window", window, str(int(width * x_fraction)),
                        str(int(height * y_fraction)), *held, "click", "1", *released], check=True)

    def launch_again(self, *args):
        """A second launch of the program by the same user, as a desktop starts it."""
        return subprocess.run([BINARY, *args], env=self.env, capture_output=True, timeout=30)

    def xdg_open(self, link):
        return subprocess.run(["xdg-open", link], env=self.env, capture_output=True, timeout=30)

    def close_window(self):
        subprocess.run(["xdotool", "windowclose", self.window()], check=False)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()


class SystemBus:
    """A system bus of the test's own (system-bus.conf) for the stand-ins of
    the machine's services; env points a process at it."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--nofork", "--print-address=1",
                                         f"--config-file={HERE / 'system-bus.conf'}"],
                                        stdout=subprocess.PIPE, text=True)
        self.env = {"DBUS_SYSTEM_BUS_ADDRESS": self.process.stdout.readline().strip()}

    def call(self, destination, path, method, *args):
        """One method call on the bus, as a system tool makes it."""
        subprocess.run(["gdbus", "call", "--address", self.env["DBUS_SYSTEM_BUS_ADDRESS"], "--dest", destination,
                        "--object-path", path, "--method", method, *map(str, args)],
                       check=True, capture_output=True, timeout=10)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class BusStandIn:
    """One of desktop_standins.py's services on the test's session bus (or, with
    a SystemBus's env, on that system bus), with the JSON lines it records."""

    def __init__(self, role, folder, env=None):
        self.role = role
        self.record = pathlib.Path(folder) / f"{role}-{time.monotonic_ns()}.jsonl"
        self.process = subprocess.Popen(["/usr/bin/python3", str(HERE / "desktop_standins.py"), role],  # has python3-gi
                                        env=dict(os.environ, **(env or {}), ZUN_E2E_RECORD=str(self.record)))
        wait_for(f"the {role} stand-in", lambda: any(r.get("ready") == role for r in self.records()))

    def records(self, where=lambda r: True):
        if not self.record.exists():
            return []
        return [r for line in self.record.read_text().splitlines() if line.strip()
                if where(r := json.loads(line))]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class DesktopTestCase(unittest.TestCase):
    """Gives each test a running program against the module's stand-in."""

    environment = None

    @classmethod
    def setUpClass(cls):
        reason = skip_reason()
        if reason:
            raise unittest.SkipTest(reason)
        cls.environment = Environment()

    @classmethod
    def tearDownClass(cls):
        if cls.environment:
            cls.environment.close()

    def start(self, language=None, mode="ready", extra_env=None, args=(), home=None):
        service = self.environment.service
        service.set_mode(mode)
        with service.lock:
            service.reports.clear()
            service.hits.clear()
            service.actions.clear()
        desktop = Desktop(self.environment, language, extra_env, args, home)
        self.addCleanup(desktop.stop)
        return desktop

    @property
    def service(self):
        return self.environment.service

    def wait_for_report(self, event, timeout=20.0, where=lambda r: True):
        return wait_for(f"the page's report {event!r}",
                        lambda: [r for r in self.service.reports_of(event) if where(r)], timeout)[-1]

    def invoke(self, command, **args):
        """The service page's answer to one command through window.__ZUN__.invoke."""
        action = self.service.queue(kind="invoke", command=command, args=args)
        return self.wait_for_report("invoke", where=lambda r: r["id"] == action)

    def assertColour(self, actual, expected, tolerance=12):
        self.assertTrue(colour_near(actual, expected, tolerance), f"colour {actual} is not {expected}")
