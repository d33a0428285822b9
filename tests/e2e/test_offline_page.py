"""The connection watchdog and the offline page in the real web view."""
import time
import unittest

from harness import OFFLINE_GROUND, SERVICE_BLUE, DesktopTestCase, wait_for

OFFLINE_URL = "zun-local://localhost/index.html"


class OfflinePageTest(DesktopTestCase):
    def test_watchdog_shows_the_offline_page_and_retry_brings_the_service_back(self):
        desktop = self.start(mode="never-ready")
        self.wait_for_report("loaded")
        started = time.monotonic()
        # The offline page is built in: it reports nothing, so the screen tells.
        shot = wait_for("the offline page", lambda: self._offline_shown(desktop), timeout=40, interval=1.0)
        self.assertGreater(time.monotonic() - started, 20, "not before the 25 s are up")
        shot = shot.replace(shot.with_name("offline-page-watchdog.png"))
        _, spread = desktop.region_stats(shot, 0.3, 0.1, 0.7, 0.5)
        self.assertGreater(spread, 0.02, "the offline texts are drawn")
        self.assertEqual(self.service.reports_of("desktop_ready"), [])

        self.service.set_mode("ready")
        desktop.press("Tab", "Return")  # Retry is the page's one control
        ready = self.wait_for_report("desktop_ready")
        self.assertEqual((ready["ok"], ready["value"]), (True, None))
        self.assertGreaterEqual(desktop.log_text().count("event=page_load phase=Finished"), 3)

    def test_offline_page_speaks_korean_under_a_korean_locale(self):
        english = self._offline_screenshot(None, "offline-page-en")
        korean = self._offline_screenshot("ko_KR.UTF-8", "offline-page-ko")
        # Same page, other words: the text area differs between the two.
        self.assertNotEqual(english, korean)

    def _offline_screenshot(self, language, name):
        desktop = self.start(language=language)
        loaded = self.wait_for_report("loaded")
        self.assertEqual(loaded["language"].lower().startswith("ko"), language is not None, loaded)
        self.wait_for_report("desktop_ready")
        # The guard lets the window show the offline page's exact address.
        self.service.queue(kind="click", href=OFFLINE_URL)
        shot = wait_for("the offline page", lambda: self._offline_shown(desktop), interval=0.5)
        copy = shot.with_name(name + ".png")
        shot.replace(copy)
        stats = desktop.region_stats(copy, 0.3, 0.15, 0.7, 0.45)
        self.assertGreater(stats[1], 0.02, "the offline texts are drawn")

        with self.service.lock:
            self.service.reports.clear()
        desktop.press("Tab", "Return")
        self.wait_for_report("desktop_ready")
        desktop.stop()
        return stats

    def _offline_shown(self, desktop):
        shot = desktop.screenshot("offline-probe")
        colour, _ = desktop.region_stats(shot, 0.05, 0.8, 0.3, 0.95)
        if any(abs(a - e) > 12 for a, e in zip(colour, OFFLINE_GROUND)):
            return None
        assert colour != SERVICE_BLUE
        return shot


if __name__ == "__main__":
    unittest.main()
