#!/usr/bin/python3
"""gaugehost serve with a panel file, in headless Chromium at a desktop's,
a narrow window's and a tablet's size: every gauge on screen and large
enough to read, a control and its gauge on screen together, the cockpit view
filling the window with the panel alone; the zoom, the tooltip and the lists
that the narrow window cut off; and the panel file read again when edited.

  panel_layout_test.py --gaugehost bin/gaugehost --dist dist [--screenshots DIR] [unittest options]
"""

import os
import shutil
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from panel_harness import Server, gauge_box, gauge_of, open_panel, start_chromium, test_options, type_into, wait_until

GAUGEHOST = None
DIST = None
SCREENSHOTS = None
SIZES = [(1280, 800), (600, 900), (1024, 768)]
SMALLEST_GAUGE = 100  # CSS pixels across
EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "panel")


def example_panel(folder):
    """The example panel file in `folder`, its modules and plate named by
    their whole paths."""
    with open(os.path.join(EXAMPLE, "panel.toml")) as file:
        text = file.read().replace("../../dist/", DIST + "/")
    text = text.replace('"plate.bmp"', '"' + os.path.abspath(os.path.join(EXAMPLE, "plate.bmp")) + '"')
    path = os.path.join(folder, "panel.toml")
    with open(path, "w") as file:
        file.write(text)
    return path, text


def rect(driver, element):
    return driver.execute_script("const r = arguments[0].getBoundingClientRect();"
                                 "return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width}",
                                 element)


def on_screen(driver, element):
    r = rect(driver, element)
    width, height = driver.execute_script("return [innerWidth, innerHeight]")
    return r["left"] >= -0.5 and r["top"] >= -0.5 and r["right"] <= width + 0.5 and r["bottom"] <= height + 0.5


def screenshot(driver, name):
    if SCREENSHOTS:
        driver.save_screenshot(os.path.join(SCREENSHOTS, name + ".png"))


class PanelLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="panel-layout-")
        cls.panel_file, cls.panel_text = example_panel(cls.folder)
        cls.server = Server(GAUGEHOST, [cls.panel_file])

    @classmethod
    def tearDownClass(cls):
        status = cls.server.stop()
        shutil.rmtree(cls.folder)
        if status != 0:
            raise AssertionError(f"gaugehost serve exited {status}: {cls.server.stderr()}")

    def browser(self, width, height):
        driver = start_chromium(width, height)
        self.addCleanup(driver.quit)
        return driver

    def check_every_gauge_shown(self, driver):
        boxes = driver.find_elements(By.CSS_SELECTOR, "[data-gauge-id]")
        self.assertEqual(len(boxes), 8)
        for box in boxes:
            with self.subTest(gauge=box.get_attribute("aria-label")):
                self.assertTrue(on_screen(driver, box))
                self.assertGreaterEqual(rect(driver, box)["width"], SMALLEST_GAUGE)

    def test_every_gauge_and_a_control_beside_it_are_on_screen_at_every_size(self):
        engtemp = gauge_of(self.server.panel(), "engtemp")["id"]
        for width, height in SIZES:
            with self.subTest(size=f"{width}x{height}"):
                driver = self.browser(width, height)
                open_panel(driver, self.server)
                self.check_every_gauge_shown(driver)
                slider = driver.find_element(By.ID, "slider-181")
                driver.execute_script("arguments[0].scrollIntoView({block: 'nearest'})", slider)
                self.assertTrue(on_screen(driver, slider))
                self.assertTrue(on_screen(driver, gauge_box(driver, engtemp)))
                screenshot(driver, f"workbench-{width}x{height}")

    def test_the_cockpit_view_fills_any_screen_with_the_panel_alone(self):
        layout = self.server.panel()["layout"]
        for width, height in SIZES:
            with self.subTest(size=f"{width}x{height}"):
                driver = self.browser(width, height)
                driver.get(self.server.url + "cockpit")
                wait_until(lambda: driver.execute_script("return window.panelStats && window.panelStats.frames > 0"),
                           30, "the cockpit's first frame")
                self.check_every_gauge_shown(driver)
                self.assertEqual(driver.find_elements(By.CSS_SELECTOR, "input, button"), [])
                scroll = driver.execute_script("const e = document.scrollingElement;"
                                               "return [e.scrollWidth, e.scrollHeight, innerWidth, innerHeight]")
                self.assertLessEqual(scroll[0], scroll[2])
                self.assertLessEqual(scroll[1], scroll[3])
                stage = rect(driver, driver.find_element(By.ID, "panel"))
                stage_height = stage["bottom"] - stage["top"]
                self.assertAlmostEqual(stage["width"] / stage_height, layout["width_mm"] / layout["height_mm"],
                                       delta=0.01)
                self.assertTrue(stage["width"] >= width * 0.98 or stage_height >= height * 0.98, stage)
                # Centred: the room it leaves is shared alike on either side.
                self.assertAlmostEqual(stage["top"], height - stage["bottom"], delta=2)
                self.assertAlmostEqual(stage["left"], width - stage["left"] - stage["width"], delta=2)
                screenshot(driver, f"cockpit-{width}x{height}")

    def test_the_zoom_fits_a_narrow_window_and_refuses_what_it_cannot_show(self):
        driver = self.browser(600, 900)
        open_panel(driver, self.server)
        pane_width = driver.execute_script("return document.getElementById('panel-pane').clientWidth")
        fitted = float(driver.find_element(By.ID, "zoom").get_attribute("value"))
        self.assertGreater(fitted, 0.4)
        stage_width = rect(driver, driver.find_element(By.ID, "panel"))["width"]
        self.assertGreater(stage_width, pane_width * 0.9)
        problem = driver.find_element(By.ID, "zoom-problem")
        for typed in ["0", "20"]:
            with self.subTest(typed=typed):
                type_into(driver, "zoom", typed)
                wait_until(problem.is_displayed, 5, "the zoom's refusal")
                self.assertIn(f'zoom "{typed}" is not one from 0.1 to', problem.text)
                self.assertEqual(driver.find_element(By.ID, "zoom").get_attribute("aria-invalid"), "true")
                self.assertEqual(rect(driver, driver.find_element(By.ID, "panel"))["width"], stage_width)
        type_into(driver, "zoom", "0.3")
        wait_until(lambda: not problem.is_displayed(), 5, "the refusal gone")
        self.assertLess(rect(driver, driver.find_element(By.ID, "panel"))["width"], stage_width)
        driver.find_element(By.ID, "zoom-fit").click()
        wait_until(lambda: rect(driver, driver.find_element(By.ID, "panel"))["width"] == stage_width, 5, "fitted")

    def test_at_a_narrow_window_nothing_is_cut_off(self):
        driver = self.browser(600, 900)
        open_panel(driver, self.server)
        panel = self.server.panel()
        # The failure's list of gauges, every name of it.
        failure = max(panel["failures"], key=lambda f: len(f["gauges"]))
        readers = driver.find_element(By.CSS_SELECTOR, f"label:has(#failure-{failure['key']}) .readers")
        driver.execute_script("arguments[0].scrollIntoView({block: 'nearest'})", readers)
        for gauge_id in failure["gauges"]:
            self.assertIn(panel["gauges"][gauge_id]["name"], readers.text)
        self.assertLessEqual(driver.execute_script("return arguments[0].scrollWidth - arguments[0].clientWidth",
                                                   readers), 0)
        self.assertTrue(on_screen(driver, readers))
        # The tooltip of a gauge at the window's right edge.
        rightmost = max(driver.find_elements(By.CSS_SELECTOR, "[data-gauge-id]"),
                        key=lambda box: rect(driver, box)["right"])
        box = rect(driver, rightmost)
        tooltip = driver.find_element(By.ID, "tooltip")
        ActionChains(driver).move_to_element_with_offset(rightmost, box["width"] * 0.3, 0).perform()
        wait_until(tooltip.is_displayed, 5, "the tooltip")
        self.assertTrue(on_screen(driver, tooltip))
        # A reading that is no number, told beside its box.
        type_into(driver, "number-181", "abc")
        problem = driver.find_element(By.ID, "problem-181")
        wait_until(problem.is_displayed, 5, "the reading's refusal")
        self.assertIn('the reading "abc" is not a number', problem.text)
        screenshot(driver, "narrow-refusal")

    def test_a_panel_file_edited_while_served_is_read_again(self):
        driver = self.browser(1280, 800)
        open_panel(driver, self.server)
        fuel = gauge_of(self.server.panel(), "ctrfuel")["id"]
        before = rect(driver, gauge_box(driver, fuel))
        self.addCleanup(self.rewrite, self.panel_text)
        self.rewrite(self.panel_text.replace("x = 228\ny = 168", "x = 222\ny = 168"))
        wait_until(lambda: rect(driver, gauge_box(driver, fuel))["left"] < before["left"], 10, "the fuel gauge moved")
        self.rewrite(self.panel_text.replace("[readings]", "[readings]\ncolour = 1"))
        problems = driver.find_element(By.ID, "panel-problems")
        wait_until(lambda: problems.is_displayed() and "colour" in problems.text, 10, "the file's error on the page")
        self.assertIn(self.panel_file + ":", problems.text)
        self.assertIn('the token "colour" is not a decimal or 0x integer', problems.text)
        self.assertEqual(len(driver.find_elements(By.CSS_SELECTOR, "[data-gauge-id]")), 8)
        screenshot(driver, "file-error")
        self.rewrite(self.panel_text)
        wait_until(lambda: not problems.is_displayed(), 10, "the error gone once the file is mended")

    def rewrite(self, text):
        with open(self.panel_file + ".new", "w") as file:
            file.write(text)
        os.replace(self.panel_file + ".new", self.panel_file)


def main():
    global GAUGEHOST, DIST, SCREENSHOTS
    options, argv = test_options(__doc__, lambda parser: parser.add_argument("--screenshots"))
    GAUGEHOST, DIST, SCREENSHOTS = options.gaugehost, options.dist, options.screenshots
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
