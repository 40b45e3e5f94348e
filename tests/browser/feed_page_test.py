#!/usr/bin/python3
"""gaugehost serve fed by a stand-in for a simulator, in headless Chromium:
a needle follows the datagrams as render draws the same reading; the page
shows the feed, each variable's source, a line refused and why, a person
taking a variable over and handing it back, and a feed gone silent, whose
needles hold their readings.

  feed_page_test.py --gaugehost bin/gaugehost --dist dist [unittest options]
"""

import os
import socket
import time
import unittest
import xml.etree.ElementTree as ElementTree

from selenium.webdriver.common.by import By

from panel_harness import (Server, canvas_picture, exact_unit_zoom, gauge_of, open_panel, picture_difference,
                           rendered_picture, set_zoom, start_chromium, test_options, type_into, wait_for_ticks,
                           wait_until)

GAUGEHOST = None
DIST = None
PROTOCOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "gaugehost", "flight", "gaugehost.xml")
AIRSPEED = 61  # the token of the airspeed in knots, which the metric airspeed gauge reads
# The canvas against render's picture, as the page's own test compares them.
MEAN_DIFFERENCE_LIMIT = 0.5
CLOSE_SHARE_LIMIT = 0.999
SETTLING_TICKS = 36


class StandInSimulator:
    """Sends what the shipped protocol file tells a simulator to send: a
    line of its chunks' values, separated as it says, one datagram each."""

    def __init__(self, port):
        output = ElementTree.parse(PROTOCOL).getroot().find("generic/output")
        self.columns = [chunk.findtext("name") for chunk in output.findall("chunk")]
        self.separator = output.findtext("var_separator")
        self.port = port
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def send(self, text):
        self.socket.sendto(text.encode(), ("127.0.0.1", self.port))

    def send_values(self, **values):
        """A line with the named columns' values, every other one 1."""
        self.send(self.separator.join(str(values.get(column, 1)) for column in self.columns) + "\n")


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class FeedInBrowserTest(unittest.TestCase):
    def setUp(self):
        port = free_udp_port()
        self.server = Server(GAUGEHOST, [os.path.join(DIST, "metricasi.dll")], options=["--feed", f"udp:{port}"])
        self.simulator = StandInSimulator(port)
        self.driver = start_chromium()
        open_panel(self.driver, self.server)

    def tearDown(self):
        self.simulator.socket.close()
        self.driver.quit()
        self.assertEqual(self.server.stop(), 0, self.server.stderr())

    def feed(self, seconds, **values):
        """Sends lines at 20 a second for `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.simulator.send_values(**values)
            time.sleep(0.05)

    def feed_notice(self):
        return self.driver.find_element(By.ID, "feed").text

    def source(self):
        return self.driver.find_element(By.CSS_SELECTOR, f"#number-{AIRSPEED}").find_element(
            By.XPATH, "..").find_element(By.CSS_SELECTOR, ".source").text

    def test_a_needle_follows_the_feed_and_holds_when_it_falls_silent(self):
        gauge = gauge_of(self.server.panel(), "metricasi")
        set_zoom(self.driver, exact_unit_zoom(gauge["scale"]))
        self.feed(2.5, airspeed=97)
        wait_until(lambda: self.driver.find_element(By.ID, f"number-{AIRSPEED}").get_attribute("value") == "97", 10,
                   "the control to follow the feed")
        self.assertEqual(self.source(), "from the feed")
        self.assertIn("lines a second", self.feed_notice())
        rendered = rendered_picture(GAUGEHOST, os.path.join(DIST, "metricasi.dll"), {AIRSPEED: 97})
        mean, close = picture_difference(canvas_picture(self.driver, gauge["id"]), rendered)
        self.assertLess(mean, MEAN_DIFFERENCE_LIMIT)
        self.assertGreaterEqual(close, CLOSE_SHARE_LIMIT)

        # Silent: the page says so, and the needle stays where the feed left it.
        wait_until(lambda: "silent" in self.feed_notice(), 10, "the page to tell of the silence")
        self.assertIn("silent", self.driver.find_element(By.ID, "feed").get_attribute("class"))
        wait_for_ticks(self.driver, 18)
        mean, _ = picture_difference(canvas_picture(self.driver, gauge["id"]), rendered)
        self.assertLess(mean, MEAN_DIFFERENCE_LIMIT)

    def test_a_line_refused_is_told_with_its_reason(self):
        self.simulator.send("97,not a number\n")
        wait_until(lambda: "refused" in self.feed_notice(), 10, "the page to tell of the refused line")
        self.assertIn("“97,not a number”", self.feed_notice())

    def test_a_person_takes_a_variable_over_and_hands_it_back(self):
        self.feed(1, airspeed=97)
        type_into(self.driver, f"number-{AIRSPEED}", "50")
        wait_until(lambda: self.source() == "held by hand", 10, "the variable to be held by hand")
        self.feed(1, airspeed=120)
        self.assertEqual(self.driver.find_element(By.ID, f"number-{AIRSPEED}").get_attribute("value"), "50")
        self.driver.find_element(By.CSS_SELECTOR, ".hand-back").click()
        self.feed(1.5, airspeed=120)
        wait_until(lambda: self.source() == "from the feed", 10, "the variable to be handed back")
        wait_until(lambda: self.driver.find_element(By.ID, f"number-{AIRSPEED}").get_attribute("value") == "120", 10,
                   "the control to follow the feed again")


def main():
    global GAUGEHOST, DIST
    options, argv = test_options(__doc__)
    GAUGEHOST, DIST = options.gaugehost, options.dist
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
