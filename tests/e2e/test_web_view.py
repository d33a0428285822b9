"""The web view as its users know it from a browser tab: a sign-in that
survives a restart, frames, downloads, permission requests, spelling and a
page whose content process crashed."""
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.parse
from unittest import mock

import harness
from harness import (APEX_ORIGIN, OFFLINE_GROUND, OUTSIDE_ORIGIN, SERVICE_BLUE, SERVICE_ORIGIN, BusStandIn,
                     DesktopTestCase, wait_for)
import web_view_pages  # noqa: E402 (the stand-in's folder is on the path once harness is imported)

APP_IDENTIFIER = "com.tarnwelldata.zun"
PROGRAM = "tnw-zun-desktop"


def descendants(pid):
    """The processes below pid, as {pid: command name}."""
    parents = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            parents[int(entry.name)] = (int(stat[stat.rindex(")") + 2:].split()[1]), name)
    found, frontier = {}, {pid}
    while frontier:
        frontier = {child for child, (parent, _) in parents.items() if parent in frontier}
        found.update({child: parents[child][1] for child in frontier})
    return found


def the_records(desktop):
    """The program's log messages, without their date, time, target and level."""
    return [line.split("] ", 1)[-1] for line in desktop.log_text().splitlines()]


class WebViewTest(DesktopTestCase):
    def open_page(self, path, report):
        """The window goes to a page of the service, which reports `report`."""
        self.service.queue(kind="click", href=SERVICE_ORIGIN + path)
        return self.wait_for_report(report)

    # ---- website data ----
    def test_sign_in_and_site_data_survive_a_restart_in_the_applications_folders(self):
        # Closed by the user, or ended by the session (logout, shutdown: SIGTERM) right after the
        # page stored its data: either way a clean end, with nothing lost.
        for ending in ("close", "SIGTERM"):
            with self.subTest(ending=ending):
                first = self._site_data_across_a_restart(ending)
        self._site_data_in_the_applications_folders(first)

    def _site_data_across_a_restart(self, ending):
        first = self.start()
        self.wait_for_report("desktop_ready")
        page = self.open_page("/web/cookie", "cookie_page")
        self.assertEqual((page["received"], page["stored"], page["indexed"], page["cached"]), ("", None, None, True))
        if ending == "close":
            first.close_window()
        else:
            first.process.send_signal(signal.SIGTERM)
        self.assertEqual(first.process.wait(timeout=15), 0)

        second = self.start(home=first.home)
        self.wait_for_report("desktop_ready")
        page = self.open_page("/web/cookie", "cookie_page")
        self.assertIn(web_view_pages.SESSION_COOKIE, page["received"], "the cookie came back after the restart")
        self.assertEqual((page["stored"], page["indexed"]), ("kept", "kept"))
        second.stop()
        return first

    def _site_data_in_the_applications_folders(self, first):

        data = first.home / ".local/share" / APP_IDENTIFIER
        cache = first.home / ".cache" / APP_IDENTIFIER
        self.assertTrue((data / "cookies.sqlite").is_file())
        files = {str(path.relative_to(first.home)) for path in first.home.rglob("*") if path.is_file()}
        for kind, found in (("local storage", "localstorage"), ("IndexedDB", "indexeddb"),
                            ("the HTTP cache", "WebKitCache"), ("the HSTS store", "hsts")):
            self.assertTrue([f for f in files if found in f.lower() or found in f], f"no files of {kind}")
        for file in files:
            if any(part in file.lower() for part in ("localstorage", "indexeddb", "webkitcache", "hsts", "cookies")):
                self.assertTrue(file.startswith((f".local/share/{APP_IDENTIFIER}/", f".cache/{APP_IDENTIFIER}/")),
                                file)
        for base in (".local/share", ".cache"):
            self.assertFalse((first.home / base / PROGRAM).exists(), f"no folder named after the program in {base}")

    # ---- frames ----
    def test_frames_load_what_the_window_may_show_and_never_open_the_browser_by_themselves(self):
        desktop = self.start()
        self.wait_for_report("desktop_ready")
        page = self.open_page("/web-frames.html", "frames_page")["instance"]
        wait_for("the srcdoc and about:blank frames' scripts",
                 lambda: {r["frame"] for r in self.service.reports_of("frame_ran")} == {"srcdoc", "blank"})
        framed = self.wait_for_report("frame_call")
        self.assertEqual(framed["origin"], APEX_ORIGIN)
        self.assertEqual(framed["error"], "command desktop_ready not allowed by the application's capabilities")
        time.sleep(2)  # what the other site's frame would need to load
        self.assertEqual(self.service.hits_of(lambda h: h["host"].startswith("127.0.0.2")), [], "never requested")
        self.assertEqual(desktop.opened_urls(), [])
        self.assertEqual({r for r in the_records(desktop) if not r.startswith("event=page_load")},
                         {"event=app_start version=0.1.7"})
        desktop.screenshot("web-view-frames")

        # The user's click on a link inside the apex frame opens the browser, once.
        desktop.click_at(0.5, 0.75)
        clicked = OUTSIDE_ORIGIN + "/web-clicked"
        wait_for("the browser to get the click", lambda: desktop.opened_urls())
        time.sleep(1)
        self.assertEqual(desktop.opened_urls(), [clicked])
        self.assertEqual(self.service.hits_of(lambda h: h["host"].startswith("127.0.0.2")), [])
        self.assertEqual([r["instance"] for r in self.service.reports_of("frames_page")], [page], "the window stayed")

    def test_without_its_web_process_extension_frames_still_never_reach_the_browser(self):
        # A program that cannot load its extension stops held navigations at
        # their response: the other site is asked, but nothing of it shows or opens.
        alone = pathlib.Path(tempfile.mkdtemp(prefix="program-", dir=self.environment.folder)) / PROGRAM
        shutil.copy2(harness.BINARY, alone)

        class ProgramAlone(harness.Desktop):
            def command(self):
                return [str(alone) if part == harness.BINARY else part for part in super().command()]

        with mock.patch.object(harness, "Desktop", ProgramAlone):
            desktop = self.start()
        page = self.wait_for_report("desktop_ready")["instance"]
        outside = OUTSIDE_ORIGIN + "/outside"
        self.service.queue(kind="click", href=outside)
        wait_for("the browser to get the link", lambda: desktop.opened_urls() == [outside])
        self.service.queue(kind="ping")
        self.wait_for_report("ping", where=lambda r: r["instance"] == page)

        # First more frames at once than can be held (those past the bound
        # are refused), then the frames page: none of the other site's loads.
        self.open_page("/web-many-frames.html", "many_frames_page")
        self.wait_for_report("frames_page")
        self.wait_for_report("frame_call")
        time.sleep(2)
        self.assertEqual(self.service.reports_of("foreign_frame_loaded"), [])
        self.assertEqual(desktop.opened_urls(), [outside])
        self.assertTrue(self.service.hits_of(lambda h: h["path"] == "/web-framed.html"), "this run had no extension")

    # ---- downloads ----
    def test_downloads_land_in_the_downloads_folder_and_never_overwrite(self):
        home = pathlib.Path(tempfile.mkdtemp(prefix="home-", dir=self.environment.folder))
        (home / ".config").mkdir()
        (home / ".config/user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        notifications = BusStandIn("notifications", self.environment.folder)
        self.addCleanup(notifications.stop)
        file_manager = BusStandIn("filemanager", self.environment.folder)
        self.addCleanup(file_manager.stop)
        desktop = self.start(home=home)
        page = self.wait_for_report("desktop_ready")["instance"]

        downloads = home / "Downloads"
        def files():
            return sorted(os.listdir(downloads)) if downloads.exists() else []
        def download(name, route="/web/download"):
            self.service.queue(kind="click", href=SERVICE_ORIGIN + route + "?name=" + urllib.parse.quote(name))
        def notices():
            return [(r["summary"], r["body"]) for r in notifications.records(lambda r: r.get("call") == "Notify")]
        def in_downloads(name):
            return f"{name} in {downloads}"

        for name in ("report.txt", "report.txt", "../../.bashrc"):
            download(name)
            count = len(notices()) + 1
            wait_for(f"{name} to finish", lambda: len(notices()) == count and len(files()) == count)
        self.assertEqual(files(), ["bashrc", "report (1).txt", "report.txt"])
        for file, name in (("report.txt", "report.txt"), ("report (1).txt", "report.txt"), ("bashrc", "../../.bashrc")):
            self.assertEqual((downloads / file).read_bytes(), web_view_pages.download_body(name))
        self.assertFalse((home / ".bashrc").exists())
        self.assertEqual(notices(), [("Download finished", in_downloads("report.txt")),
                                     ("Download finished", in_downloads("report (1).txt")),
                                     ("Download finished", in_downloads("bashrc"))])

        # A click on a notice shows the file in its folder.
        first = notifications.records(lambda r: r.get("call") == "Notify")[0]
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                        "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.InvokeDefault",
                        str(first["id"])], check=True, capture_output=True)
        shown = wait_for("the file manager", lambda: file_manager.records(lambda r: r.get("call") == "ShowItems"))
        self.assertEqual(shown[-1]["uris"], [(downloads / "report.txt").as_uri()])

        # A download cut off half-way leaves no file and says so.
        download("big.bin", route="/web/broken-download")
        wait_for("the failure notice", lambda: len(notices()) == 4)
        self.assertEqual(notices()[-1], ("Download failed", in_downloads("big.bin")))
        self.assertEqual(files(), ["bashrc", "report (1).txt", "report.txt"])

        self.service.queue(kind="ping")
        self.wait_for_report("ping", where=lambda r: r["instance"] == page)  # the page stayed

        # What a page makes itself and saves (blob: and data: links, clicked by
        # its script and by the user) is a download like any other, and the page stays.
        saving = self.open_page("/web-save.html", "save_page")["instance"]
        made = {"made by the page.txt": b"made by the page\n", "data.txt": b"made as data\n",
                "clicked blob.txt": b"made for a click\n", "clicked data.txt": b"made by a link\n"}
        wait_for("the page's own two files", lambda: {"made by the page.txt", "data.txt"} <= set(files()))
        desktop.click_at(0.5, 0.5)
        wait_for("the clicked blob", lambda: "clicked blob.txt" in files())
        desktop.click_at(0.5, 0.8)
        wait_for("every notice", lambda: len(notices()) == 8)
        for name, body in made.items():
            self.assertEqual((downloads / name).read_bytes(), body, name)
        self.assertEqual(sorted(notices()[4:]), sorted(("Download finished", in_downloads(name)) for name in made))
        self.assertEqual([r["instance"] for r in self.service.reports_of("save_page")], [saving], "the page stayed")
        self.assertEqual(desktop.opened_urls(), [])

    def test_a_download_the_disk_cannot_take_is_announced(self):
        home = pathlib.Path(tempfile.mkdtemp(prefix="home-", dir=self.environment.folder))
        (home / ".config").mkdir()
        (home / ".config/user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        (home / "Downloads").write_text("a file where the folder should be")
        notifications = BusStandIn("notifications", self.environment.folder)
        self.addCleanup(notifications.stop)
        self.start(home=home)
        self.wait_for_report("desktop_ready")
        self.service.queue(kind="click", href=SERVICE_ORIGIN + "/web/download?name=report.txt")
        wait_for("the failure notice", lambda: notifications.records(lambda r: r.get("call") == "Notify"))
        self.assertEqual([(r["summary"], r["body"]) for r in notifications.records(lambda r: r.get("call") == "Notify")],
                         [("Download failed", f"report.txt in {home / 'Downloads'}")])

    # ---- permissions ----
    def test_the_services_request_asks_once_and_an_apex_frames_request_is_refused(self):
        # Escape answers nothing: the next request asks again. The apex
        # frame, with the location delegated to it, does not get the
        # service's answer and is never asked.
        desktop = self.start()
        self.wait_for_report("desktop_ready")
        self.service.queue(kind="click", href=SERVICE_ORIGIN + "/web-location.html")
        self._answer_dialog("Escape")
        self.assertEqual(self.wait_for_report("location_dismissed")["answer"], "denied")
        self._answer_dialog("alt+a", desktop)
        self.assertEqual(self.wait_for_report("location")["answer"], "allowed")
        self.assertEqual(self.wait_for_report("location_again")["answer"], "allowed")
        self.assertEqual(self.wait_for_report("apex_location")["answer"], "denied")
        self.assertEqual(self._dialogs(), [], "asked once more, the apex frame never")

    def _answer_dialog(self, key, desktop=None):
        dialog = wait_for("the permission dialog", lambda: self._dialogs())[0]
        if desktop:
            desktop.screenshot("web-view-permission-dialog")
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog], check=False, capture_output=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        wait_for("the dialog to go", lambda: dialog not in self._dialogs())

    def _dialogs(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Permission request$"],
                              capture_output=True, text=True).stdout.split()

    # ---- spelling ----
    def test_spelling_is_checked_in_text_fields(self):
        # Under each of the five misspelt words, none under "and".
        self.assertGreater(self._spelling_marks(None, "web-view-spelling"), 500)

    def test_without_a_dictionary_for_the_locale_spelling_stays_off_and_the_page_works(self):
        self.assertEqual(self._spelling_marks("de_DE.UTF-8", "web-view-spelling-de"), 0)

    def _spelling_marks(self, language, name):
        """How many pixels of spelling-mark red the text field shows once misspelt words are typed."""
        desktop = self.start(language=language)
        self.wait_for_report("desktop_ready")
        self.assertEqual(self.open_page("/web-spelling.html", "spelling_page")["focused"], "text")
        subprocess.run(["xdotool", "windowactivate", "--sync", desktop.window()], check=False, capture_output=True)
        subprocess.run(["xdotool", "type", "--delay", "60", "Thiss sentense hass mispeled wordz and "], check=True)
        time.sleep(2)
        shot = desktop.screenshot(name)
        x, y, width, height = desktop.geometry()
        crop = f"{int(width * 0.9)}x{int(height * 0.5)}+{x + int(width * 0.05)}+{y + int(height * 0.1)}"
        red = subprocess.run(["convert", str(shot), "-crop", crop, "+repage",
                              "-fx", "r>0.6 && g<0.35 && b<0.35 ? 1 : 0", "-format", "%[fx:round(mean*w*h)]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        return int(red)

    # ---- a crashed page ----
    def test_a_crashed_page_comes_back_and_a_second_crash_shows_the_offline_page(self):
        desktop = self.start()
        first = self.wait_for_report("desktop_ready")["instance"]
        self._end_content_process(desktop)
        second = self.wait_for_report("desktop_ready", where=lambda r: r["instance"] != first)["instance"]

        self._end_content_process(desktop)  # again, soon after: no reload loop
        def offline_shown():
            shot = desktop.screenshot("web-view-crash-offline")
            colour, _ = desktop.region_stats(shot, 0.05, 0.8, 0.3, 0.95)
            return all(abs(a - e) <= 12 for a, e in zip(colour, OFFLINE_GROUND)) and colour != SERVICE_BLUE
        wait_for("the offline page", offline_shown)
        desktop.press("Tab", "Return")  # its Retry, as always
        self.wait_for_report("desktop_ready", where=lambda r: r["instance"] not in (first, second))

    def _end_content_process(self, desktop):
        def content_processes():
            return [pid for pid, name in descendants(desktop.process.pid).items() if name.startswith("WebKitWebProces")]
        processes = wait_for("the content process", content_processes)
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        wait_for("the content process to end", lambda: not set(processes) & set(descendants(desktop.process.pid)))


if __name__ == "__main__":
    unittest.main()
