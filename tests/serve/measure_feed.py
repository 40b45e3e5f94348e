#!/usr/bin/python3
"""What a live feed costs the server: how long a datagram takes to reach the
page, and the server's CPU while datagrams come at a simulator's rate.

Starts `bin/gaugehost serve dist/*.dll --feed udp:PORT`, listens to the
page's event stream, and sends lines of the feed's columns on loopback, each
with an altitude of its own. A datagram's latency runs from its sending to
the first state message that carries its altitude; those a later datagram
replaced before a tick took them are not counted. The server's CPU (the
serving process, not its workers) is read from /proc over the same span, and
over as long a span with no feed first.

usage: measure_feed.py [--rate N] [--seconds S]   (from the project folder)
"""
import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import threading
import time
import http.client
from pathlib import Path

COLUMNS = 12  # the protocol file's columns
ALTITUDE_COLUMN = 10
ALTITUDE_TOKEN = "74"
FIRST_ALTITUDE = 1000


def line_for(i):
    values = [300, 60, 2000, 5, 5, 26, 26, 0, 0, 90, FIRST_ALTITUDE + i, 270]
    assert len(values) == COLUMNS
    return (",".join(str(v) for v in values) + "\n").encode()


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_states(port, shown, stop):
    """Records when each state came, and the latest datagram it carries."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    connection.request("GET", "/events")
    stream = connection.getresponse()
    event = None
    while not stop.is_set():
        line = stream.fp.readline()
        if not line:
            return
        line = line.decode().rstrip("\n")
        if line.startswith("event: "):
            event = line[7:]
        elif line.startswith("data: ") and event == "state":
            altitude = json.loads(line[6:]).get("inputs", {}).get("readings", {}).get(ALTITUDE_TOKEN)
            if altitude is not None:
                shown.append((time.monotonic(), int(round(altitude)) - FIRST_ALTITUDE))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rate", type=float, default=60, help="datagrams a second (default 60)")
    parser.add_argument("--seconds", type=float, default=20, help="how long to feed, and to idle before (default 20)")
    options = parser.parse_args()

    udp_port = free_udp_port()
    modules = sorted(str(p) for p in Path("dist").glob("*.dll"))
    server = subprocess.Popen(["bin/gaugehost", "serve", *modules, "--feed", f"udp:{udp_port}"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().strip().rstrip("/").rsplit(":", 1)[1])
        time.sleep(1)
        before = cpu_seconds(server.pid)
        time.sleep(options.seconds)
        idle = (cpu_seconds(server.pid) - before) / options.seconds

        shown, stop = [], threading.Event()
        reader = threading.Thread(target=read_states, args=(port, shown, stop), daemon=True)
        reader.start()
        time.sleep(0.5)
        sent = {}
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        count = int(options.rate * options.seconds)
        before = cpu_seconds(server.pid)
        start = time.monotonic()
        for i in range(count):
            time.sleep(max(0, start + i / options.rate - time.monotonic()))
            sent[i] = time.monotonic()
            sender.sendto(line_for(i), ("127.0.0.1", udp_port))
        fed = (cpu_seconds(server.pid) - before) / (time.monotonic() - start)
        time.sleep(0.5)
        stop.set()

        latencies = []
        for i, sent_at in sent.items():
            carried = next((at for at, latest in shown if latest >= i), None)
            if carried is not None:
                latencies.append((carried - sent_at) * 1000)
        latencies.sort()
        if not latencies:
            sys.exit("no datagram reached the page")
        p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
        print(f"{len(modules)} modules, {count} datagrams at {options.rate:g}/s, {len(shown)} states, "
              f"{len(latencies)} datagrams shown or overtaken")
        print(f"datagram to page: median {statistics.median(latencies):.1f} ms, p99 {p99:.1f} ms, "
              f"max {latencies[-1]:.1f} ms")
        print(f"server CPU: idle {idle * 100:.1f}%, fed {fed * 100:.1f}% of one core")
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
