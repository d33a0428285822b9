"""The program's own words in the user's language: the permission dialog and
the download notices in English, and in Korean under a Korean locale, the
same language as the pages (the offline page goes by navigator.language)."""
import subprocess
import unittest

from harness import SERVICE_ORIGIN, BusStandIn, DesktopTestCase, wait_for

ENGLISH = {"dialog": "Permission request", "finished": "Download finished", "failed": "Download failed",
           "file": "{name} in {folder}"}
KOREAN = {"dialog": "권한 요청", "finished": "다운로드했어요", "failed": "다운로드하지 못했어요",
          "file": "{folder} 폴더의 {name}"}


class LanguagesTest(DesktopTestCase):
    def test_the_dialog_and_the_download_notices_speak_the_users_language(self):
        cases = (
            ("English", None, {}, ENGLISH),
            ("Korean", "ko_KR.UTF-8", {}, KOREAN),
            # Only the messages' language is Korean: the pages follow it as the dialogs do.
            ("Korean messages", "ko_KR.UTF-8", {"LANGUAGE": "", "LANG": "C.UTF-8", "LC_MESSAGES": "ko_KR.UTF-8"},
             KOREAN),
        )
        for name, language, env, texts in cases:
            with self.subTest(name):
                self._speaks(name, language, env, texts)

    def _speaks(self, name, language, env, texts):
        notifications = BusStandIn("notifications", self.environment.folder)
        try:
            desktop = self.start(language=language, extra_env=env)
            loaded = self.wait_for_report("loaded")
            self.assertEqual(loaded["language"].lower().startswith("ko"), texts is KOREAN, loaded)
            page = self.wait_for_report("desktop_ready")["instance"]

            def notices():
                return [(r["summary"], r["body"]) for r in notifications.records(lambda r: r.get("call") == "Notify")]
            self.service.queue(kind="click", href=SERVICE_ORIGIN + "/web/download?name=report.txt")
            wait_for("the finished notice", lambda: len(notices()) == 1)
            self.service.queue(kind="click", href=SERVICE_ORIGIN + "/web/broken-download?name=big.bin")
            wait_for("the failure notice", lambda: len(notices()) == 2)
            # No Downloads folder is set: the files go to the home folder.
            def file(name):
                return texts["file"].format(name=name, folder=desktop.home)
            self.assertEqual(notices(), [(texts["finished"], file("report.txt")), (texts["failed"], file("big.bin"))])

            # The dialog by its title; its Allow button keeps Alt+A in every language.
            self.service.queue(kind="ping")
            self.wait_for_report("ping", where=lambda r: r["instance"] == page)
            self.service.queue(kind="click", href=SERVICE_ORIGIN + "/web-location.html")
            dialog = wait_for("the permission dialog", lambda: self._windows_named(texts["dialog"]))[0]
            desktop.screenshot(f"languages-dialog-{name.replace(' ', '-').lower()}")
            subprocess.run(["xdotool", "windowactivate", "--sync", dialog], check=False, capture_output=True)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+a"], check=True)
            self.assertEqual(self.wait_for_report("location")["answer"], "allowed")
            desktop.stop()
        finally:
            notifications.stop()

    @staticmethod
    def _windows_named(title):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                              capture_output=True, text=True).stdout.split()


if __name__ == "__main__":
    unittest.main()
