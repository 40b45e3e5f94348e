#!/usr/bin/python3
"""The README's picture of the live panel: the eight gauges at 1280 × 800 in
headless Chromium, zoomed to fit the width, with a few readings set, one
failure active and the tooltip of the altimeter showing.

  tests/browser/take_screenshot.py [--gaugehost bin/gaugehost] [--dist dist] [-o docs/live-panel.png]
"""

import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from panel_harness import dist_modules, gauge_of, panel_in_chromium, script_options, type_into, wait_for_ticks

READINGS = {181: 330, 183: 21000, 170: 9400, 297: 5000000, 69: -40, 70: 300, 61: 140, 74: 9000, 83: 215}
FAILURE = 2
SETTLING_TICKS = 54


def main():
    parser = script_options(__doc__)
    parser.add_argument("-o", "--output", default="docs/live-panel.png")
    options = parser.parse_args()
    with panel_in_chromium(options.gaugehost, dist_modules(options.dist)) as (server, driver):
        driver.find_element(By.ID, "zoom-fit").click()
        for token, reading in READINGS.items():
            type_into(driver, f"number-{token}", str(reading))
        wait_for_ticks(driver, SETTLING_TICKS)
        driver.find_element(By.ID, f"failure-{FAILURE}").click()
        wait_for_ticks(driver, 3)
        altimeter = driver.find_element(By.ID, f"gauge-{gauge_of(server.panel(), 'altimeter')['id']}")
        ActionChains(driver).move_to_element_with_offset(altimeter, 10, 20).perform()
        time.sleep(0.5)
        driver.save_screenshot(options.output)


if __name__ == "__main__":
    main()
