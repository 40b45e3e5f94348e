"""What the live panel's browser test and scripts share: gaugehost serve
started and stopped, headless Chromium, the page's controls, and pictures
read from a canvas or from gaugehost render and compared."""

import argparse
import base64
import contextlib
import http.client
import io
import json
import math
import os
import re
import selectors
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

GAUGE_FILES = ["engtemp", "oilpress", "rpm", "ctrfuel", "turnslip", "metricasi", "altimeter", "compass"]
# Chromium's own connections to the internet (updates, sync, field trials)
# are refused here; these flags keep it from trying.
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
]
SERVER_START_SECONDS = 60
SERVER_STOP_SECONDS = 20
TRACE_CATEGORIES = "devtools.timeline,cc,viz,gpu,blink,skia"


def dist_modules(dist):
    return [os.path.join(dist, name + ".dll") for name in GAUGE_FILES]


def wait_until(condition, timeout, what):
    """Polls `condition` until it returns something true, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout} s for {what}")
        time.sleep(0.05)


class Server:
    """gaugehost serve on a free port of 127.0.0.1, its address read from the
    first line it prints; stopped with SIGINT."""

    def __init__(self, gaugehost, modules, port=0, options=()):
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [gaugehost, "serve", *modules, "--port", str(port), *options],
            stdout=subprocess.PIPE, stderr=self.errors, stdin=subprocess.DEVNULL)
        line = self._first_line()
        match = re.search(r"http://([0-9.]+):(\d+)/", line)
        if not match:
            self.process.kill()
            raise AssertionError(f"gaugehost serve printed {line!r}, not its address; stderr: {self.stderr()}")
        self.url = match.group(0)
        self.address = match.group(1)
        self.port = int(match.group(2))

    def _first_line(self):
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            if not selector.select(SERVER_START_SECONDS):
                self.process.kill()
                raise AssertionError(f"gaugehost serve printed nothing in {SERVER_START_SECONDS} s")
        return self.process.stdout.readline().decode(errors="replace")

    def stderr(self):
        if self.errors.closed:
            return self.stderr_at_exit
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def stop(self):
        """Interrupts the server as Ctrl-C would; returns its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(SERVER_STOP_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise AssertionError(f"gaugehost serve did not stop within {SERVER_STOP_SECONDS} s of SIGINT")
        self.process.stdout.close()
        self.stderr_at_exit = self.stderr()
        self.errors.close()
        return self.process.returncode

    def request(self, method, path, body=None, headers=None, timeout=10):
        """One request on a connection of its own; (status, headers, body)."""
        connection = http.client.HTTPConnection(self.address, self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def panel(self):
        status, _, body = self.request("GET", "/panel")
        assert status == 200, f"GET /panel answered {status}"
        return json.loads(body)


def gauge_of(panel, module_name):
    """The /panel record of the gauge served from MODULE_NAME.dll."""
    return next(g for g in panel["gauges"] if os.path.basename(g["file"]) == module_name + ".dll")


def held_reading(server, token):
    return next(v["value"] for v in server.panel()["variables"] if v["token"] == token)


def start_chromium(width=1280, height=800, trace=False):
    """Headless Chromium showing pages at `width` × `height` CSS pixels; with
    `trace`, its performance log holds a trace of the pages' frames."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    if trace:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        options.add_experimental_option("perfLoggingPrefs", {"traceCategories": TRACE_CATEGORIES})
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(prefix="panel-chromium-"))
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    return driver


def script_options(description):
    """The options of a script that serves the eight modules: --gaugehost, --dist."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--gaugehost", default="bin/gaugehost")
    parser.add_argument("--dist", default="dist")
    return parser


def test_options(description, more_options=None):
    """A browser test's command line: --gaugehost and --dist, made absolute,
    any options `more_options(parser)` adds, and what is left for unittest
    (as its argv)."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gaugehost", required=True)
    parser.add_argument("--dist", required=True)
    if more_options:
        more_options(parser)
    options, rest = parser.parse_known_args()
    options.gaugehost, options.dist = os.path.abspath(options.gaugehost), os.path.abspath(options.dist)
    return options, [sys.argv[0], *rest]


@contextlib.contextmanager
def panel_in_chromium(gaugehost, served, width=1280, height=800, trace=False):
    """The page of gaugehost serve with `served` (modules, or a panel file),
    open in headless Chromium; (server, driver)."""
    server = Server(gaugehost, served)
    try:
        driver = start_chromium(width, height, trace)
        try:
            open_panel(driver, server)
            yield server, driver
        finally:
            driver.quit()
    finally:
        status = server.stop()
    if status != 0:
        raise SystemExit(f"gaugehost serve exited {status}: {server.stderr()}")


def open_panel(driver, server):
    driver.get(server.url)
    wait_until(lambda: driver.execute_script("return window.panelStats && window.panelStats.frames > 0"),
               30, "the page's first frame")


def ticks(driver):
    return driver.execute_script("return window.panelStats.ticks")


def wait_for_ticks(driver, count):
    start = ticks(driver)
    wait_until(lambda: ticks(driver) >= start + count, 30, f"{count} ticks")


def type_into(driver, element_id, text):
    box = driver.find_element(By.ID, element_id)
    box.click()
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys(text, Keys.ENTER)


def exact_unit_zoom(scale):
    """A zoom that the scale times to exactly 1, as the page multiplies."""
    zoom = 1 / scale
    while scale * zoom > 1:
        zoom = math.nextafter(zoom, 0)
    while scale * zoom < 1:
        zoom = math.nextafter(zoom, math.inf)
    return zoom


def set_zoom(driver, zoom):
    type_into(driver, "zoom", repr(zoom))


def gauge_box(driver, gauge_id):
    """The box that stands over a gauge's place on the page."""
    return driver.find_element(By.CSS_SELECTOR, f'[data-gauge-id="{gauge_id}"]')


def canvas_picture(driver, gauge_id):
    """What the page shows of a gauge: its place on the panel's layers."""
    url = driver.execute_script(f"return window.gaugePicture({gauge_id})")
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGBA")


def rendered_picture(gaugehost, module, readings):
    settings = [arg for token, value in readings.items() for arg in ("--set", f"{token}={value}")]
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "gauge.png")
        subprocess.run([gaugehost, "render", module, *settings, "-o", output], check=True, capture_output=True)
        with Image.open(output) as picture:
            return picture.convert("RGBA")


def _premultiplied(picture):
    return [(r * a // 255, g * a // 255, b * a // 255, a) for r, g, b, a in picture.getdata()]


def picture_difference(a, b):
    """(mean absolute difference per channel, share of pixels whose every
    channel is within 40), on premultiplied colour: a transparent pixel's
    colour does not count."""
    assert a.size == b.size, f"pictures of {a.size} and {b.size} pixels"
    total = 0
    close = 0
    pixels = 0
    for p, q in zip(_premultiplied(a), _premultiplied(b)):
        differences = [abs(x - y) for x, y in zip(p, q)]
        total += sum(differences)
        close += max(differences) <= 40
        pixels += 1
    return total / (4 * pixels), close / pixels
