"""When the service cannot be reached: a failed load of the window's page shows
the offline page at once, whichever road it came by; a certificate the program
does not trust ends there too; and the system's word that the network is back,
or that the machine woke, brings the service back from the offline page.

The machine's network service (the NetworkManager face that GIO's network
monitor reads) and its login manager are desktop_standins.py's, on a system bus
of the module's own.
"""
import time
import unittest

from harness import (BINARY, OFFLINE_GROUND, SERVICE_BLUE, SERVICE_ORIGIN, BusStandIn, Desktop, DesktopTestCase,
                     SystemBus, wait_for)

NM_DISCONNECTED, NM_CONNECTED_GLOBAL = 20, 70
NETWORK = ("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager")
LOGIN = ("org.freedesktop.login1", "/org/freedesktop/login1")
LINK = "zun://open?path=/acme/chat"
# The records a failed load may leave: those of any page load, and no other.
KNOWN_RECORDS = ("event=app_start version=", "event=page_load phase=", "event=deep_link_queued",
                 "event=deep_link_navigation_dispatched")
# The watchdog would switch only at 25 s; a failed load must do it well before.
BEFORE_THE_WATCHDOG = 20


class UntrustingDesktop(Desktop):
    """A run with the system's trust store only: the stand-in's certificate
    comes from a CA that the program does not know."""

    def command(self):
        return [BINARY, *self.program_args]


class ConnectionTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.system_bus = SystemBus()
        cls.network = BusStandIn("network", cls.environment.folder, cls.system_bus.env)
        cls.login = BusStandIn("login", cls.environment.folder, cls.system_bus.env)

    @classmethod
    def tearDownClass(cls):
        cls.login.stop()
        cls.network.stop()
        cls.system_bus.stop()
        super().tearDownClass()

    # ---- helpers ----
    def service_down(self):
        self.service.stop()
        self.addCleanup(self.service_up)

    def service_up(self):
        if not self.service.servers:
            with self.service.lock:
                self.service.reports.clear()
                self.service.hits.clear()
            self.service.start()

    def set_network(self, state):
        self.system_bus.call(*NETWORK, "org.zun.e2e.Control.SetState", state)

    def suspend_and_resume(self):
        seen = len(self.login.records(lambda r: r.get("PrepareForSleep") is False))
        self.system_bus.call(*LOGIN, "org.zun.e2e.Control.Suspend")
        wait_for("the resume signal", lambda: len(self.login.records(
            lambda r: r.get("PrepareForSleep") is False)) > seen)

    def wait_for_offline_page(self, desktop, name):
        """The offline page, before the watchdog's time, and until then only the
        window's white ground or the service's page it showed: never the
        engine's error text."""
        desktop.window()
        started = time.monotonic()

        def near(colour, expected):
            return all(abs(a - e) <= 12 for a, e in zip(colour, expected))

        def shown():
            shot = desktop.screenshot(name)
            if near(desktop.region_stats(shot, 0.05, 0.8, 0.3, 0.95)[0], OFFLINE_GROUND):
                return shot
            colour, spread = desktop.region_stats(shot, 0.0, 0.0, 1.0, 0.6)
            blank = min(colour) > 240 and spread < 0.02
            service = near(desktop.region_stats(shot, 0.6, 0.2, 0.95, 0.3)[0], SERVICE_BLUE)
            self.assertTrue(blank or service, f"the window shows {colour}, spread {spread}")
            return None

        shot = wait_for("the offline page", shown, timeout=BEFORE_THE_WATCHDOG, interval=0.3)
        self.assertLess(time.monotonic() - started, BEFORE_THE_WATCHDOG)
        _, spread = desktop.region_stats(shot, 0.3, 0.1, 0.7, 0.5)
        self.assertGreater(spread, 0.02, "the offline texts are drawn")
        return shot

    def assertOnlyKnownRecords(self, desktop):
        lines = desktop.log_text().splitlines()
        self.assertTrue(lines)
        for line in lines:
            self.assertTrue(any(record in line for record in KNOWN_RECORDS), line)
            self.assertNotIn("://", line)

    def assertPageStayed(self, instance):
        self.service.queue(kind="ping")
        self.wait_for_report("ping", where=lambda r: r["instance"] == instance)
        self.assertEqual(len(self.service.reports_of("loaded")), 1, "no other page loaded")

    # ---- tests ----
    def test_a_start_with_the_service_down_shows_the_offline_page_at_once(self):
        self.service_down()
        desktop = self.start(extra_env=self.system_bus.env)
        self.wait_for_offline_page(desktop, "offline-page-service-down")
        self.assertOnlyKnownRecords(desktop)

    def test_a_link_while_the_service_is_down_ends_on_the_offline_page_and_retry_brings_it_back(self):
        # Without a system bus, as on a machine that has none.
        desktop = self.start()
        self.wait_for_report("desktop_ready")
        self.service_down()
        second = desktop.launch_again(LINK)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_for_offline_page(desktop, "offline-page-after-link")

        self.service_up()
        desktop.press("Tab", "Return")  # Retry is the page's one control
        ready = self.wait_for_report("desktop_ready")
        self.assertEqual((ready["ok"], ready["value"]), (True, None))
        self.assertEqual(self.service.reports_of("loaded")[-1]["href"], SERVICE_ORIGIN + "/desktop")
        self.assertEqual(desktop.warnings(), [])

    def test_a_certificate_the_program_does_not_trust_ends_on_the_offline_page(self):
        desktop = UntrustingDesktop(self.environment)
        self.addCleanup(desktop.stop)
        self.wait_for_offline_page(desktop, "offline-page-untrusted-certificate")
        self.assertEqual(self.service.hits_of(lambda h: h["path"].startswith("/desktop")), [],
                         "no request went over the untrusted connection")
        self.assertOnlyKnownRecords(desktop)

    def test_the_network_back_or_a_resume_brings_the_service_back_from_the_offline_page_only(self):
        self.set_network(NM_DISCONNECTED)
        self.addCleanup(self.set_network, NM_CONNECTED_GLOBAL)
        self.service_down()
        desktop = self.start(extra_env=self.system_bus.env)
        self.wait_for_offline_page(desktop, "offline-page-network-down")

        self.service_up()
        self.set_network(NM_CONNECTED_GLOBAL)  # no click
        instance = self.wait_for_report("desktop_ready")["instance"]

        # While the service's page shows, the same events change nothing.
        self.set_network(NM_DISCONNECTED)
        self.set_network(NM_CONNECTED_GLOBAL)
        self.suspend_and_resume()
        time.sleep(2)  # what the program would do, it does at once
        self.assertPageStayed(instance)

        self.service_down()
        self.assertEqual(desktop.launch_again(LINK).returncode, 0)
        self.wait_for_offline_page(desktop, "offline-page-before-resume")
        self.service_up()
        self.suspend_and_resume()
        self.wait_for_report("desktop_ready")


if __name__ == "__main__":
    unittest.main()
