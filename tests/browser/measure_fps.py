#!/usr/bin/python3
"""Frames per second of the live panel in headless Chromium with the eight
gauges moving, every variable sweeping: the page's animation frames that
drew, over five seconds, and the state messages it took meanwhile.

  tests/browser/measure_fps.py [--gaugehost bin/gaugehost] [--dist dist]
"""

import time

from selenium.webdriver.common.by import By

from panel_harness import dist_modules, panel_in_chromium, script_options

MEASURED_SECONDS = 5


def stats(driver):
    return driver.execute_script("return {...window.panelStats}")


def main():
    options = script_options(__doc__).parse_args()
    with panel_in_chromium(options.gaugehost, dist_modules(options.dist)) as (_, driver):
        for sweep in driver.find_elements(By.CSS_SELECTOR, "input[id^='sweep-']"):
            sweep.click()
        time.sleep(1)
        before = stats(driver)
        started = time.monotonic()
        time.sleep(MEASURED_SECONDS)
        after = stats(driver)
        seconds = time.monotonic() - started
    frames = after["frames"] - before["frames"]
    ticks = after["ticks"] - before["ticks"]
    print(f"{frames} frames drawn in {seconds:.2f} s: {frames / seconds:.1f} frames per second "
          f"({ticks / seconds:.1f} ticks per second) with every variable sweeping")


if __name__ == "__main__":
    main()
