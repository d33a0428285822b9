"""Navigations of the main window meet the guard in the real web view."""
import unittest

from harness import (HTTP_SERVICE_ORIGIN, OUTSIDE_ORIGIN, SERVICE_BLUE, SERVICE_ORIGIN, DesktopTestCase,
                     colour_near, wait_for)


class NavigationTest(DesktopTestCase):
    def setUp(self):
        self.desktop = self.start()
        self.page = self.wait_for_report("desktop_ready")["instance"]

    def assertWindowStayed(self):
        """The page that was shown is still there and still answers."""
        self.service.queue(kind="ping")
        self.wait_for_report("ping", where=lambda r: r["instance"] == self.page)
        self.assertEqual(len(self.service.reports_of("loaded")), 1, "no other page loaded")

    def test_links_off_the_service_go_to_the_browser_and_the_window_stays(self):
        for url in (OUTSIDE_ORIGIN + "/outside?q=1", HTTP_SERVICE_ORIGIN + "/desktop"):
            with self.subTest(url=url):
                self.service.queue(kind="click", href=url)
                wait_for("the browser to get " + url, lambda: url in self.desktop.opened_urls())
                self.assertWindowStayed()
        self.assertEqual(self.service.hits_of(lambda h: h["host"].startswith("127.0.0.2")), [])
        self.assertEqual(self.service.hits_of(lambda h: h["scheme"] == "http"), [],
                         "the service host over http never loads")

    def test_sign_in_shows_the_hand_off_panel_and_never_loads_in_the_window(self):
        self.service.queue(kind="click", href=SERVICE_ORIGIN + "/api/desktop/auth/start?returnTo=%2Fdesktop")
        panel = self.wait_for_report("handoff_panel")
        self.assertEqual(panel["instance"], self.page)
        self.assertIn("Finish signing in with your browser.", panel["text"])
        self.assertEqual(self.service.hits_of(lambda h: h["path"].startswith("/api/desktop/auth/start")), [])
        wait_for("the browser to get the sign-in", lambda: self.desktop.opened_urls())

        # The panel, light, in the bottom right corner of the service page, which is still
        # there around it. Both are waited for: an unpainted window is light everywhere.
        def panel_on_service_page(path):
            panel = min(self.desktop.region_stats(path, 0.8, 0.86, 0.95, 0.9)[0]) > 200
            around, _ = self.desktop.region_stats(path, 0.6, 0.2, 0.95, 0.3)
            return panel and colour_near(around, SERVICE_BLUE)
        self.desktop.screenshot_showing("handoff-panel", panel_on_service_page)


if __name__ == "__main__":
    unittest.main()
