#!/usr/bin/python3
"""The README's picture of the live panel: the example panel at 1280 × 800 in
headless Chromium, fitted to its room, with a few readings set, one failure
active and the tooltip of the altimeter showing. It is written where -o says,
and nowhere by default: the README's is docs/live-panel.png.

  tests/browser/take_screenshot.py -o OUT.png [--gaugehost bin/gaugehost] [--panel examples/panel/panel.toml]
"""

import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from panel_harness import gauge_box, gauge_of, panel_in_chromium, script_options, type_into, wait_for_ticks

READINGS = {181: 330, 183: 21000, 170: 9400, 297: 5000000, 69: -40, 70: 300, 61: 140, 74: 9000, 83: 215}
FAILURE = 2
SETTLING_TICKS = 54


def main():
    parser = script_options(__doc__)
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--panel", default="examples/panel/panel.toml")
    options = parser.parse_args()
    with panel_in_chromium(options.gaugehost, [options.panel]) as (server, driver):
        for token, reading in READINGS.items():
            type_into(driver, f"number-{token}", str(reading))
        wait_for_ticks(driver, SETTLING_TICKS)
        driver.find_element(By.ID, f"failure-{FAILURE}").click()
        wait_for_ticks(driver, 3)
        altimeter = gauge_box(driver, gauge_of(server.panel(), "altimeter")["id"])
        ActionChains(driver).move_to_element_with_offset(altimeter, 10, 20).perform()
        time.sleep(0.5)
        driver.save_screenshot(options.output)


if __name__ == "__main__":
    main()
