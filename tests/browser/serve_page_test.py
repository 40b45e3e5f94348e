#!/usr/bin/python3
"""gaugehost serve and its live panel page: in headless Chromium (the canvas
against gaugehost render, readings typed and nudged and swept, failures,
the tooltip, a module rebuilt while shown, a dropped stream), and over plain
HTTP (refused hosts, paths outside the served set, bad bodies, clients that
stall or vanish).

  serve_page_test.py --gaugehost bin/gaugehost --dist dist [unittest options]
"""

import json
import os
import shutil
import socket
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from panel_harness import (Server, canvas_picture, dist_modules, exact_unit_zoom, gauge_box, gauge_of, held_reading,
                           open_panel, picture_difference, rendered_picture, set_zoom, start_chromium, type_into,
                           test_options, wait_for_ticks, wait_until)

GAUGEHOST = None
DIST = None
# Cairo and the browser filter a turned needle a little differently: the
# same reading differs by about 0.01 a channel on average, with every pixel
# within 40; a needle turned a degree too far, or about the wrong pixel
# centre, leaves a third of a percent of the pixels further off than that.
MEAN_DIFFERENCE_LIMIT = 0.5
CLOSE_SHARE_LIMIT = 0.999
# The needles turn at most 6 degrees a tick: two seconds of ticks take any
# of them across its scale.
SETTLING_TICKS = 36

served = None  # the eight modules, shared by the tests that leave them as they were


def setUpModule():
    global served
    served = Server(GAUGEHOST, dist_modules(DIST))


def tearDownModule():
    # A page's event stream is still open as a person presses Ctrl-C.
    with socket.create_connection((served.address, served.port), timeout=10) as stream:
        stream.sendall(f"GET /events HTTP/1.1\r\nHost: 127.0.0.1:{served.port}\r\n\r\n".encode())
        stream.recv(1024)
        status = served.stop()
    if status != 0:
        raise AssertionError(f"gaugehost serve exited {status} on SIGINT; stderr: {served.stderr()}")


def within_tolerance(a, b):
    mean, close = picture_difference(a, b)
    return mean < MEAN_DIFFERENCE_LIMIT and close >= CLOSE_SHARE_LIMIT




def badges_of(driver, gauge_id):
    # Read in one step: the page replaces the badges as failures change.
    return driver.execute_script(
        f"return [...document.querySelectorAll('[data-gauge-id=\"{gauge_id}\"] .badges li')]"
        ".map((badge) => badge.textContent)")


def dimmed(driver, gauge_id):
    """Whether the veil that dims a gauge is over it."""
    return driver.execute_script(
        f"return getComputedStyle(document.querySelector('[data-gauge-id=\"{gauge_id}\"] .veil')).display") != "none"


class BrowserTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = start_chromium()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def set_reading(self, server, token, text, held):
        """Types a reading into the page's number box and waits until the
        server holds it."""
        type_into(self.driver, f"number-{token}", text)
        wait_until(lambda: held_reading(server, token) == held, 10, f"the server to hold {token}={held!r}")


class PanelInBrowserTest(BrowserTestCase):
    def setUp(self):
        open_panel(self.driver, served)

    def test_the_canvas_shows_what_render_draws_for_the_same_reading(self):
        for module, token, reading in [("engtemp", 181, 420), ("compass", 83, 123)]:
            with self.subTest(module=module):
                gauge = gauge_of(served.panel(), module)
                set_zoom(self.driver, exact_unit_zoom(gauge["scale"]))
                self.set_reading(served, token, str(reading), reading)
                wait_for_ticks(self.driver, SETTLING_TICKS)
                shown = canvas_picture(self.driver, gauge["id"])
                path = os.path.join(DIST, module + ".dll")
                rendered = rendered_picture(GAUGEHOST, path, {token: reading})
                mean, close = picture_difference(shown, rendered)
                self.assertLess(mean, MEAN_DIFFERENCE_LIMIT)
                self.assertGreaterEqual(close, CLOSE_SHARE_LIMIT)
                # The tolerance still tells where the needle or card stands.
                self.assertFalse(within_tolerance(shown, rendered_picture(GAUGEHOST, path, {token: reading / 4})))

    def test_a_panel_that_holds_still_is_not_redrawn(self):
        wait_for_ticks(self.driver, SETTLING_TICKS)
        frames = self.driver.execute_script("return window.panelStats.frames")
        wait_for_ticks(self.driver, 18)
        self.assertEqual(self.driver.execute_script("return window.panelStats.frames"), frames)
        self.set_reading(served, 170, "5000", 5000)
        wait_for_ticks(self.driver, 3)
        self.assertGreater(self.driver.execute_script("return window.panelStats.frames"), frames)

    def test_the_number_box_sends_any_number_and_the_arrow_keys_nudge(self):
        box = self.driver.find_element(By.ID, "number-181")
        for typed, held, shown in [("NaN", "NaN", "NaN"), ("Infinity", "Infinity", "Infinity"),
                                   ("-Infinity", "-Infinity", "-Infinity"), ("inf", "Infinity", "Infinity"),
                                   ("-12.5", -12.5, "-12.5"), ("1e3", 1000, "1000"), ("0x1F", 31, "31"),
                                   (" 300 ", 300, "300")]:
            with self.subTest(typed=typed):
                self.set_reading(served, 181, typed, held)
                wait_until(lambda: box.get_attribute("value") == shown, 5, f"the box showing {shown}")
        variable = next(v for v in served.panel()["variables"] if v["token"] == 181)
        step = (variable["max"] - variable["min"]) / 100
        slider = self.driver.find_element(By.ID, "slider-181")
        for element, keys, held in [
            (box, [Keys.ARROW_UP], 300 + step),
            (box, [Keys.SHIFT, Keys.ARROW_DOWN], 300 + step - 10 * step),
            (slider, [Keys.ARROW_RIGHT], 300 + 2 * step - 10 * step),
            (slider, [Keys.ARROW_LEFT], 300 + step - 10 * step),
            (slider, [Keys.SHIFT, *[Keys.ARROW_UP] * 12], variable["max"]),  # the slider keeps to its range
        ]:
            with self.subTest(keys=keys):
                element.send_keys(*keys)
                wait_until(lambda: abs(held_reading(served, 181) - held) < 1e-9, 10, f"181 nudged to {held}")

    def test_text_that_is_no_number_is_refused_with_the_servers_reason_beside_the_box(self):
        self.set_reading(served, 181, "250", 250)
        type_into(self.driver, "number-181", "12abc")
        box = self.driver.find_element(By.ID, "number-181")
        problem = self.driver.find_element(By.ID, "problem-181")
        wait_until(lambda: box.get_attribute("aria-invalid") == "true", 5, "the box marked invalid")
        self.assertTrue(problem.is_displayed())
        self.assertIn('400: the reading "12abc" is not a number', problem.text)
        self.assertEqual(box.get_attribute("value"), "12abc", "the text stays to be mended")
        self.assertEqual(held_reading(served, 181), 250)
        self.set_reading(served, 181, "260", 260)
        wait_until(lambda: not problem.is_displayed(), 5, "the reason gone once a reading is taken")
        self.assertIsNone(box.get_attribute("aria-invalid"))

    def test_hexadecimal_typed_moves_the_needle_as_its_decimal_does(self):
        turnslip = gauge_of(served.panel(), "turnslip")["id"]
        pictures = {}
        for typed, held in [("16", 16), ("0", 0), ("0x10", 16)]:
            self.set_reading(served, 69, typed, held)
            wait_for_ticks(self.driver, SETTLING_TICKS)
            pictures[typed] = canvas_picture(self.driver, turnslip).tobytes()
        self.assertEqual(pictures["0x10"], pictures["16"])
        self.assertNotEqual(pictures["0x10"], pictures["0"])
        self.assertEqual(self.driver.find_element(By.ID, "number-69").get_attribute("value"), "16")

    def test_a_request_that_fails_says_why_beside_what_made_it(self):
        # The page's own requests, spoiled on their way out: the server's
        # refusals come back as it answers anyone.
        self.driver.execute_script("""
            window.fetchOriginal = window.fetch;
            window.fetch = (url, options = {}) => {
              url = String(url);
              if (url.startsWith('/tooltip')) url = url.replace(/gauge=\\d+/, 'gauge=99');
              if (url === '/failures') options = {...options, headers: {'Content-Type': 'text/plain'}};
              return window.fetchOriginal(url, options);
            };""")
        toggle = self.driver.find_element(By.ID, "failure-2")
        problem = self.driver.find_element(By.ID, "failure-problem-2")
        toggle.click()
        wait_until(problem.is_displayed, 5, "the failure's refusal")
        self.assertEqual(problem.text, "POST /failures answered 403: failures come from the panel's own page")
        self.assertFalse(toggle.is_selected())

        tooltip = self.driver.find_element(By.ID, "tooltip")
        canvas = gauge_box(self.driver, gauge_of(served.panel(), "engtemp")["id"])
        ActionChains(self.driver).move_to_element(canvas).perform()
        wait_until(lambda: tooltip.is_displayed() and "no such gauge" in tooltip.text, 5, "the tooltip's refusal")
        self.assertEqual(tooltip.text, "GET /tooltip answered 404: no such gauge")
        self.assertIn("problem", tooltip.get_attribute("class"))

        self.driver.execute_script("window.fetch = window.fetchOriginal")
        toggle.click()
        wait_until(lambda: not problem.is_displayed(), 5, "the refusal gone once the failure is taken")
        self.assertTrue(toggle.is_selected())
        toggle.click()
        wait_until(lambda: not next(f for f in served.panel()["failures"] if f["key"] == 2)["active"], 5,
                   "failure 2 cleared again")

    def test_a_sweep_swings_between_low_and_high_until_stopped(self):
        variable = next(v for v in served.panel()["variables"] if v["token"] == 183)
        sweep = self.driver.find_element(By.ID, "sweep-183")
        sweep.click()
        seen = set()
        for _ in range(20):
            seen.add(held_reading(served, 183))
            time.sleep(0.1)
        sweep.click()
        self.assertGreaterEqual(len(seen), 5)
        self.assertTrue(all(variable["low"] <= value <= variable["high"] for value in seen), seen)
        time.sleep(0.3)
        stopped = held_reading(served, 183)
        time.sleep(0.5)
        self.assertEqual(held_reading(served, 183), stopped)

    def test_a_failure_dims_its_gauges_and_holds_their_needles(self):
        panel = served.panel()
        engtemp = gauge_of(panel, "engtemp")
        failure = next(f for f in panel["failures"] if f["key"] in engtemp["failure_keys"])
        key = failure["key"]
        unbound = next(g["id"] for g in panel["gauges"] if g["id"] not in failure["gauges"])
        self.set_reading(served, 181, "100", 100)
        wait_for_ticks(self.driver, SETTLING_TICKS)

        self.driver.find_element(By.ID, f"failure-{key}").click()
        wait_until(lambda: f"failure {key}" in badges_of(self.driver, engtemp["id"]), 5, "the failure's badge")
        for gauge_id in failure["gauges"]:
            self.assertTrue(dimmed(self.driver, gauge_id))
            self.assertIn(f"failure {key}", badges_of(self.driver, gauge_id))
        self.assertFalse(dimmed(self.driver, unbound))
        self.assertEqual(badges_of(self.driver, unbound), [])
        held = canvas_picture(self.driver, engtemp["id"])
        self.set_reading(served, 181, "500", 500)
        wait_for_ticks(self.driver, SETTLING_TICKS)
        self.assertEqual(canvas_picture(self.driver, engtemp["id"]).tobytes(), held.tobytes())

        self.driver.find_element(By.ID, f"failure-{key}").click()
        wait_until(lambda: badges_of(self.driver, engtemp["id"]) == [], 5, "the badge gone")
        wait_for_ticks(self.driver, SETTLING_TICKS)
        self.assertFalse(dimmed(self.driver, engtemp["id"]))
        self.assertNotEqual(canvas_picture(self.driver, engtemp["id"]).tobytes(), held.tobytes())

    def test_hovering_a_gauge_shows_the_help_id_under_the_pointer(self):
        panel = served.panel()
        set_zoom(self.driver, 0.5)
        tooltip = self.driver.find_element(By.ID, "tooltip")
        turnslip = gauge_of(panel, "turnslip")
        quarter = turnslip["dial"]["height"] * turnslip["scale"] * 0.5 / 4  # CSS pixels
        for module, offset_y, shown in [("engtemp", 0, "help id 41010 (0xa032)"),
                                        ("turnslip", -quarter, "help id 42246 (0xa506)"),
                                        ("turnslip", quarter, "help id 42247 (0xa507)")]:
            with self.subTest(module=module, offset_y=offset_y):
                canvas = gauge_box(self.driver, gauge_of(panel, module)["id"])
                ActionChains(self.driver).move_to_element_with_offset(canvas, 0, offset_y).perform()
                wait_until(lambda: tooltip.is_displayed() and tooltip.text == shown, 5, shown)
        ActionChains(self.driver).move_to_element(self.driver.find_element(By.TAG_NAME, "h1")).perform()
        wait_until(lambda: not tooltip.is_displayed(), 5, "the tooltip hidden")

    def test_a_pointer_sweeping_over_a_gauge_asks_at_most_about_15_times_a_second(self):
        self.driver.execute_script("""
            window.tooltipRequests = 0;
            const fetchOriginal = window.fetch;
            window.fetch = (url, ...rest) => {
              if (String(url).startsWith('/tooltip')) window.tooltipRequests++;
              return fetchOriginal(url, ...rest);
            };""")
        canvas = gauge_box(self.driver, gauge_of(served.panel(), "rpm")["id"])
        actions = ActionChains(self.driver).move_to_element_with_offset(canvas, -60, 0)
        for _ in range(60):
            actions.move_by_offset(2, 0).pause(1 / 60)
        started = time.monotonic()
        actions.perform()
        elapsed = time.monotonic() - started
        time.sleep(0.2)
        self.assertLessEqual(self.driver.execute_script("return window.tooltipRequests"), 15 * elapsed + 2)


class ModuleChangesTest(BrowserTestCase):
    """A module rebuilt while the page shows it, one that cannot be loaded,
    and a server that goes away and comes back."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="panel-modules-")
        self.module = os.path.join(self.folder, "gauge.dll")
        shutil.copyfile(os.path.join(DIST, "engtemp.dll"), self.module)
        self.broken = os.path.join(self.folder, "broken.dll")
        with open(self.broken, "wb") as file:
            file.write(b"MZ, and then nothing a loader wants")
        self.server = Server(GAUGEHOST, [self.module, self.broken, os.path.join(DIST, "compass.dll")])
        self.addCleanup(shutil.rmtree, self.folder)
        self.addCleanup(self.server.stop)
        open_panel(self.driver, self.server)

    def caption(self, gauge_id):
        # Read in one step: the page replaces the box of a rebuilt module.
        return self.driver.execute_script(
            f"return document.querySelector('[data-gauge-id=\"{gauge_id}\"]').getAttribute('aria-label')")

    def test_a_module_rebuilt_on_disk_is_shown_without_reloading_the_page(self):
        self.driver.execute_script("window.sameDocument = true")
        self.set_reading(self.server, 83, "123", 123)
        self.assertEqual(self.caption(0), "Engine Temp Gauge")
        shutil.copyfile(os.path.join(DIST, "oilpress.dll"), self.module)
        wait_until(lambda: self.caption(0) == "Oil Pressure Gauge", 5, "the rebuilt module's name")
        self.assertTrue(self.driver.execute_script("return window.sameDocument === true"))
        self.assertEqual(self.driver.find_elements(By.ID, "number-181"), [])
        self.assertEqual(self.driver.find_element(By.ID, "number-83").get_attribute("value"), "123")
        gauge = gauge_of(self.server.panel(), "gauge")
        set_zoom(self.driver, exact_unit_zoom(gauge["scale"]))
        wait_for_ticks(self.driver, SETTLING_TICKS)
        self.assertTrue(within_tolerance(canvas_picture(self.driver, 0),
                                         rendered_picture(GAUGEHOST, os.path.join(DIST, "oilpress.dll"), {})))

    def test_a_panel_that_cannot_be_fetched_says_why(self):
        notice = self.driver.find_element(By.ID, "problem")
        self.driver.execute_script("""
            window.fetchOriginal = window.fetch;
            window.fetch = (url, options) =>
              window.fetchOriginal(String(url) === '/panel' ? '/page/panel.json' : url, options);""")
        shutil.copyfile(os.path.join(DIST, "oilpress.dll"), self.module)
        wait_until(notice.is_displayed, 10, "the notice that the panel could not be loaded")
        self.assertEqual(notice.text, "The panel could not be loaded: GET /panel answered 404: no such page file")
        self.driver.execute_script("window.fetch = window.fetchOriginal")
        wait_until(lambda: self.caption(0) == "Oil Pressure Gauge", 10, "the rebuilt module once /panel answers")
        self.assertFalse(notice.is_displayed())

    def test_a_module_that_cannot_be_loaded_shows_its_fault_and_the_others_run(self):
        fault = gauge_box(self.driver, 1).find_element(By.CLASS_NAME, "fault")
        self.assertTrue(fault.is_displayed())
        self.assertEqual(fault.text, gauge_of(self.server.panel(), "broken")["fault"])
        self.assertTrue(fault.text)
        # It stands where a gauge would, as wide as the panel's widest, and
        # square: room to read it, as a fault of a running module has.
        widest = max(gauge_box(self.driver, gauge_id).size["width"] for gauge_id in (0, 2))
        self.assertEqual(fault.size, {"width": widest, "height": widest})
        self.assertGreaterEqual(widest, 100)
        before = canvas_picture(self.driver, 0)
        self.set_reading(self.server, 181, "600", 600)
        wait_for_ticks(self.driver, SETTLING_TICKS)
        self.assertNotEqual(canvas_picture(self.driver, 0).tobytes(), before.tobytes())

    def test_a_dropped_event_stream_shows_a_notice_until_the_server_is_back(self):
        notice = self.driver.find_element(By.ID, "connection")
        self.assertFalse(notice.is_displayed())
        self.set_reading(self.server, 83, "123", 123)
        port = self.server.port
        self.assertEqual(self.server.stop(), 0)
        wait_until(notice.is_displayed, 10, "the disconnected notice")
        self.server = Server(GAUGEHOST, [self.module, self.broken, os.path.join(DIST, "compass.dll")], port)
        self.addCleanup(self.server.stop)
        wait_until(lambda: not notice.is_displayed(), 20, "the notice gone once the server is back")
        wait_for_ticks(self.driver, 5)
        # The server came back without the reading: the box shows what it holds.
        box = self.driver.find_element(By.ID, "number-83")
        wait_until(lambda: box.get_attribute("value") == "0", 5, "the restarted server's reading")


class HttpTest(unittest.TestCase):
    """The server's answers to requests no page makes."""

    def test_a_host_that_is_not_this_server_is_refused(self):
        port = served.port
        for host, status in [(f"localhost:{port}", 200), (f"127.0.0.1:{port}", 200),
                             (f"evil.example:{port}", 403), (f"localhost.evil.example:{port}", 403),
                             (f"localhost:{port + 1}", 403), ("localhost", 403), (f"127.0.0.1:{port}.evil", 403)]:
            with self.subTest(host=host):
                self.assertEqual(served.request("GET", "/panel", headers={"Host": host})[0], status)

    def test_the_page_and_the_pictures_are_served_with_their_types(self):
        panel = served.panel()
        picture = gauge_of(panel, "engtemp")["dial"]["picture"]
        script = ("text/javascript", "application/javascript")
        for path, content_types in [("/", ("text/html",)), ("/page/app.js", script), ("/page/gauge_view.js", script),
                                    ("/page/style.css", ("text/css",)), ("/panel", ("application/json",)),
                                    (picture, ("image/png",))]:
            with self.subTest(path=path):
                status, headers, body = served.request("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith(content_types), headers["Content-Type"])
                self.assertTrue(body)

    def test_paths_outside_the_served_set_are_not_found(self):
        for path in ["/nothing", "/page/", "/page/missing.js", "/page/../../etc/passwd",
                     "/page/%2e%2e/%2e%2e/etc/passwd", "/page/..%2f..%2fetc%2fpasswd",
                     "/gauges/0/1/pictures/../../x", "/gauges/99/1/pictures/4096.png",
                     "/gauges/0/1/pictures/77.png", "/../../etc/passwd"]:
            with self.subTest(path=path):
                status, _, body = served.request("GET", path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"root:", body)

    def test_readings_take_a_number_or_a_number_as_text_and_refuse_the_rest(self):
        for body, status in [('{"token": 181, "value": 300}', 200), ('{"token": 181, "value": -2.5e3}', 200),
                             ('{"token": 181, "value": "NaN"}', 200), ('{"token": 181, "value": "Infinity"}', 200),
                             ('{"token": 181, "value": "-Infinity"}', 200), ('{"token": 181, "value": 0}', 200),
                             ('{"token": 181, "value": "300"}', 200), ('{"token": 181, "value": "nan"}', 200),
                             ('{"token": 181, "value": "0x10"}', 200), ('{"token": 181, "value": "lots"}', 400),
                             ('{"token": 181, "value": null}', 400), ('{"token": 181}', 400),
                             ('{"token": "181", "value": 1}', 400), ('{"value": 1}', 400),
                             ('[181, 1]', 400), ('{"token": 181, "value": 1', 400), ("", 400)]:
            with self.subTest(body=body):
                self.assertEqual(served.request("POST", "/readings", body=body,
                                                headers={"Content-Type": "application/json"})[0], status)

    def test_the_tooltip_names_the_innermost_area_at_a_dial_pixel(self):
        panel = served.panel()
        for module, x, y, help_id in [("engtemp", 120, 40, 41010), ("turnslip", 150, 20, 42246),
                                      ("turnslip", 150, 280, 42247)]:
            with self.subTest(module=module, x=x, y=y):
                status, _, body = served.request("GET", f"/tooltip?gauge={gauge_of(panel, module)['id']}&x={x}&y={y}")
                self.assertEqual(status, 200)
                self.assertEqual(json.loads(body), {"help_id": help_id})

    def test_stalled_and_vanished_clients_leave_the_server_answering(self):
        host = f"127.0.0.1:{served.port}"
        stalled = []
        for _ in range(12):
            stalled.append(socket.create_connection((served.address, served.port), timeout=10))
            stalled[-1].sendall(f"GET /panel HTTP/1.1\r\nHost: {host}\r\n".encode())  # and never the blank line
        try:
            for _ in range(12):
                with socket.create_connection((served.address, served.port), timeout=10) as vanishing:
                    vanishing.sendall(f"GET /events HTTP/1.1\r\nHost: {host}\r\n\r\n".encode())
                    vanishing.recv(256)
            status, _, body = served.request("GET", "/panel", timeout=30)
            self.assertEqual(status, 200)
            self.assertIn("gauges", json.loads(body))
        finally:
            for connection in stalled:
                connection.close()


def main():
    global GAUGEHOST, DIST
    options, argv = test_options(__doc__)
    GAUGEHOST, DIST = options.gaugehost, options.dist
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
