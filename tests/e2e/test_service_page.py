"""Start-up and the command bridge, as the service's page meets them."""
import unittest

from harness import (APEX_ORIGIN, SERVICE_BLUE, SERVICE_ORIGIN, DesktopTestCase, wait_for)


class ServicePageTest(DesktopTestCase):
    def test_start_shows_the_service_page_and_logs_it(self):
        desktop = self.start()
        ready = self.wait_for_report("desktop_ready")
        self.assertEqual(ready, {**ready, "ok": True, "value": None})
        self.assertEqual(ready["href"], SERVICE_ORIGIN + "/desktop")
        loaded = self.wait_for_report("loaded")
        self.assertEqual(loaded["bridge"], "object")

        log = wait_for("the page-load records", lambda: (
            text if "event=page_load phase=Finished" in (text := desktop.log_text()) else None))
        self.assertIn("event=app_start version=0.1.7", log)
        self.assertIn("event=page_load phase=Started", log)
        self.assertNotIn("localhost", log, "no record carries a URL")

        x, y, width, height = desktop.geometry()
        self.assertEqual((width, height), (1280, 860))
        def shows_the_page(path):
            colour, _ = desktop.region_stats(path, 0.6, 0.6, 0.95, 0.95)
            return all(abs(a - e) <= 12 for a, e in zip(colour, SERVICE_BLUE))
        shot = desktop.screenshot_showing("service-page", shows_the_page)
        _, spread = desktop.region_stats(shot, 0.0, 0.0, 1.0, 0.3)
        self.assertGreater(spread, 0.02, "the heading and the answer are drawn")

    def test_commands_are_admitted_by_the_calling_frame_origin(self):
        self.start()
        self.wait_for_report("desktop_ready")
        self.service.queue(kind="iframe", src=APEX_ORIGIN + "/frame")
        framed = self.wait_for_report("frame_call")
        self.assertEqual(framed["origin"], APEX_ORIGIN)
        self.assertFalse(framed["ok"])
        self.assertEqual(framed["error"], "command desktop_ready not allowed by the application's capabilities")

        # The page itself, the frame's parent, is still admitted, and a name
        # that no grant names is refused with the host's text.
        self.service.queue(kind="invoke", command="desktop_ready")
        self.service.queue(kind="invoke", command="no_such_command")
        answers = wait_for("both answers", lambda: len(r := self.service.reports_of("invoke")) >= 2 and r)
        self.assertEqual((answers[0]["ok"], answers[0]["value"]), (True, None))
        self.assertEqual(answers[1]["error"], "command no_such_command not allowed by the application's capabilities")

    def test_keyboard_zoom_and_destroying_the_window_ends_the_program(self):
        desktop = self.start()
        self.wait_for_report("desktop_ready")
        desktop.press("ctrl+plus")
        # A resize while the window maps may come first; the zoom makes the page narrower.
        self.wait_for_report("resize", where=lambda r: r["width"] < 1280)
        desktop.press("ctrl+0")
        self.wait_for_report("resize", where=lambda r: r["width"] == 1280)

        desktop.close_window()
        self.assertEqual(desktop.process.wait(timeout=15), 0)


if __name__ == "__main__":
    unittest.main()
