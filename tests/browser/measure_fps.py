#!/usr/bin/python3
"""Frames per second of the live panel in headless Chromium with every
variable sweeping: the page's animation frames that drew, over five seconds,
and the state messages it took meanwhile; then where the main thread's time
went in those seconds, from Chromium's trace of them.

  tests/browser/measure_fps.py [--gaugehost bin/gaugehost] [--dist dist]
                               [--count N | --panel FILE.toml] [--size WIDTHxHEIGHT]

--count N serves N gauges, the eight modules copied in turn; --panel serves a
panel file. The default is the eight, once each.
"""

import collections
import json
import os
import shutil
import tempfile
import time

from selenium.webdriver.common.by import By

from panel_harness import GAUGE_FILES, dist_modules, panel_in_chromium, script_options

MEASURED_SECONDS = 5
# The trace's events that are the main thread's own work on a frame, and the
# name each is counted under.
TRACED_WORK = {
    "FunctionCall": "script", "FireAnimationFrame": "script", "EventDispatch": "script",
    "TimerFire": "script", "EvaluateScript": "script",
    "UpdateLayoutTree": "style", "Layout": "layout", "PrePaint": "paint", "Paint": "paint",
    "UpdateLayerTree": "layers", "Layerize": "layers", "CompositeLayers": "layers",
}


def stats(driver):
    return driver.execute_script("return {...window.panelStats}")


def copied_modules(dist, count, folder):
    """`count` modules in `folder`, the eight copied in turn."""
    modules = []
    for i in range(count):
        name = GAUGE_FILES[i % len(GAUGE_FILES)]
        path = os.path.join(folder, f"{i:03d}-{name}.dll")
        shutil.copyfile(os.path.join(dist, name + ".dll"), path)
        modules.append(path)
    return modules


def main_thread_work(log, seconds):
    """Milliseconds a frame of each kind of work on the renderer's main
    thread over the trace's last `seconds`, and the animation frames fired
    in them, from the trace's complete events."""
    events = [event for entry in log for event in _trace_events(entry) if event.get("ph") == "X"]
    frames = [e for e in events if e.get("name") == "FireAnimationFrame"]
    if not frames:
        return {}, 0
    pid, tid = collections.Counter((e["pid"], e["tid"]) for e in frames).most_common(1)[0][0]
    start = max(e["ts"] for e in events) - seconds * 1e6
    fired = sum(1 for e in frames if e["ts"] >= start and (e["pid"], e["tid"]) == (pid, tid))
    totals = collections.Counter()
    for event in events:
        kind = TRACED_WORK.get(event.get("name"))
        if kind and event["ts"] >= start and (event["pid"], event["tid"]) == (pid, tid):
            totals[kind] += event.get("dur", 0) / 1000
    return {kind: total / max(fired, 1) for kind, total in totals.items()}, fired


def _trace_events(entry):
    message = json.loads(entry["message"])["message"]
    if message.get("method") != "Tracing.dataCollected":
        return []
    return [message["params"]]  # one event an entry


def main():
    parser = script_options(__doc__)
    parser.add_argument("--count", type=int)
    parser.add_argument("--panel")
    parser.add_argument("--size", default="1280x800")
    parser.add_argument("--trace", action="store_true",
                        help="trace the frames and tell where the main thread's time went (tracing slows them)")
    options = parser.parse_args()
    width, height = (int(n) for n in options.size.split("x"))
    folder = tempfile.mkdtemp(prefix="panel-fps-")
    try:
        if options.panel:
            served = [options.panel]
        elif options.count:
            served = copied_modules(options.dist, options.count, folder)
        else:
            served = dist_modules(options.dist)
        with panel_in_chromium(options.gaugehost, served, width, height, options.trace) as (_, driver):
            for sweep in driver.find_elements(By.CSS_SELECTOR, "input[id^='sweep-']"):
                driver.execute_script("arguments[0].click()", sweep)
            time.sleep(1)
            before = stats(driver)
            started = time.monotonic()
            time.sleep(MEASURED_SECONDS)
            after = stats(driver)
            seconds = time.monotonic() - started
            log = driver.get_log("performance") if options.trace else []
            gauges = driver.execute_script("return document.querySelectorAll('[data-gauge-id]').length")
    finally:
        shutil.rmtree(folder)
    frames = after["frames"] - before["frames"]
    ticks = after["ticks"] - before["ticks"]
    print(f"{gauges} gauges at {width} × {height}: {frames} frames drawn in {seconds:.2f} s: "
          f"{frames / seconds:.1f} frames per second ({ticks / seconds:.1f} ticks per second) "
          "with every variable sweeping")
    if options.trace:
        per_frame, fired = main_thread_work(log, MEASURED_SECONDS)
        print(f"main thread, ms a frame over {fired} animation frames: "
              + ", ".join(f"{kind} {ms:.2f}" for kind, ms in sorted(per_frame.items())))


if __name__ == "__main__":
    main()
