#!/usr/bin/python3
"""What a person at the live panel sees while a client on the same machine
attacks its server: for each attack, the ticks a second an event stream gets,
how long a request for the panel takes, and the server's resident memory at
its peak and once the attack is over. Every attack is bounded in bytes,
connections and time, and goes to loopback only.

  tests/serve/measure_hostile_clients.py [--serve bin/gaugehost-serve] [--dist dist] [ATTACK...]

Attacks: chunked (bodies in chunks with no length declared), no-length (a
body with neither length nor chunks), headers (endless header lines),
slowloris (requests that never end), foreign-streams (event streams opened
for another site's page). Several runs of one binary may be compared with
another's by running the script on each in turn.
"""

import argparse
import http.client
import os
import re
import socket
import statistics
import subprocess
import threading
import time

GAUGE_FILES = ["engtemp", "oilpress", "rpm", "ctrfuel", "turnslip", "metricasi", "altimeter", "compass"]
MiB = 1 << 20
FLOOD_CONNECTIONS = 4
FLOOD_BYTES = 256 * MiB  # on each connection
SLOW_CONNECTIONS = 300
SLOW_LINE_SECONDS = 3
FOREIGN_STREAMS = 16
ATTACK_SECONDS = 10  # how long each attack goes on
RETRY_PAUSE = 0.05
SETTLE_SECONDS = 3
PROBE_TIMEOUT = 5.0
PROBE_EVERY = 0.2


class Server:
    """gaugehost-serve with the eight gauges on a free port of 127.0.0.1."""

    def __init__(self, serve, dist):
        modules = [os.path.join(dist, name + ".dll") for name in GAUGE_FILES]
        self.process = subprocess.Popen([serve, "serve", *modules, "--port", "0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise SystemExit(f"{serve} printed {line!r}, not its address")
        self.port = int(match.group(1))
        self.host = f"127.0.0.1:{self.port}"

    def rss_mib(self):
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) / 1024
        except OSError:
            pass
        return 0.0

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def connect(server):
    connection = socket.create_connection(("127.0.0.1", server.port), timeout=PROBE_TIMEOUT)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return connection


def answer_of(connection):
    """The status line the server sent on `connection`, if any, without waiting."""
    connection.setblocking(False)
    try:
        return connection.recv(256).split(b"\r\n", 1)[0].decode(errors="replace") or "closed"
    except BlockingIOError:
        return "nothing"
    except OSError as error:
        return type(error).__name__


class Attack:
    """Runs `send(connection, stop)` on each of `count` connections, each on
    a thread, and again on a new connection whenever the server ends one,
    until `stop` is set; notes what the server said."""

    def __init__(self, server, count, opening, send):
        self.server, self.count, self.opening, self.send = server, count, opening, send
        self.stop = threading.Event()
        self.answers = []
        self.threads = [threading.Thread(target=self._one, daemon=True) for _ in range(count)]

    def _one(self):
        while not self.stop.wait(RETRY_PAUSE):
            self._once()

    def _once(self):
        answer = "refused"
        try:
            connection = connect(self.server)
        except OSError:
            self.answers.append(answer)
            return
        try:
            connection.sendall(self.opening.encode())
            answer = self.send(connection, self.stop) or answer_of(connection)
        except OSError as error:
            answer = answer_of(connection) if isinstance(error, (BrokenPipeError, ConnectionResetError)) else \
                type(error).__name__
        finally:
            self.answers.append(answer)
            connection.close()

    def start(self):
        for thread in self.threads:
            thread.start()

    def end(self):
        self.stop.set()
        for thread in self.threads:
            thread.join(PROBE_TIMEOUT + 1)


def flood(piece, total):
    def send(connection, stop):
        connection.settimeout(PROBE_TIMEOUT)
        sent = 0
        while sent < total and not stop.is_set():
            connection.sendall(piece)
            sent += len(piece)
    return send


def slow_lines(connection, stop):
    line = 0
    while not stop.wait(SLOW_LINE_SECONDS):
        connection.sendall(f"X-Slow-{line}: still coming\r\n".encode())
        line += 1


def read_stream(connection, stop):
    """Holds the stream open, reading what comes; the status line it got."""
    connection.settimeout(0.5)
    first = b""
    while not stop.is_set():
        try:
            received = connection.recv(65536)
        except socket.timeout:
            continue
        first = first or received
        if not received:
            break
    return first.split(b"\r\n", 1)[0].decode(errors="replace")


def attacks(server):
    post = f"POST /readings HTTP/1.1\r\nHost: {server.host}\r\nContent-Type: application/json\r\n"
    chunk = b"%x\r\n" % MiB + b" " * MiB + b"\r\n"
    header_line = b"X-Pad: " + b"a" * 1015 + b"\r\n"
    return {
        "chunked": lambda: Attack(server, FLOOD_CONNECTIONS, post + "Transfer-Encoding: chunked\r\n\r\n",
                                  flood(chunk, FLOOD_BYTES)),
        "no-length": lambda: Attack(server, FLOOD_CONNECTIONS, post + "\r\n", flood(b" " * MiB, FLOOD_BYTES)),
        "headers": lambda: Attack(server, FLOOD_CONNECTIONS, f"GET / HTTP/1.1\r\nHost: {server.host}\r\n",
                                  flood(header_line * 1024, FLOOD_BYTES)),
        "slowloris": lambda: Attack(server, SLOW_CONNECTIONS, f"GET /panel HTTP/1.1\r\nHost: {server.host}\r\n",
                                    slow_lines),
        "foreign-streams": lambda: Attack(
            server, FOREIGN_STREAMS,
            f"GET /events HTTP/1.1\r\nHost: {server.host}\r\nOrigin: http://evil.example\r\n\r\n", read_stream),
    }


class Probes:
    """A person's side: an event stream counting ticks, requests for the
    panel every PROBE_EVERY s timed, and the server's memory sampled."""

    def __init__(self, server):
        self.server = server
        self.stop = threading.Event()
        self.latencies, self.failures, self.ticks, self.stream_status = [], 0, 0, None
        self.peak_rss = 0.0
        self.threads = [threading.Thread(target=target, daemon=True)
                        for target in (self._requests, self._stream, self._memory)]

    def start(self):
        self.began = time.monotonic()
        for thread in self.threads:
            thread.start()

    def end(self):
        self.stop.set()
        self.ended = time.monotonic()
        for thread in self.threads:
            thread.join(PROBE_TIMEOUT * 2)

    def _requests(self):
        while not self.stop.wait(PROBE_EVERY):
            began = time.monotonic()
            try:
                client = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=PROBE_TIMEOUT)
                client.request("GET", "/panel")
                response = client.getresponse()
                response.read()
                client.close()
                if response.status != 200:
                    raise OSError(response.status)
                self.latencies.append(time.monotonic() - began)
            except (OSError, http.client.HTTPException):
                self.failures += 1

    def _stream(self):
        try:
            client = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=PROBE_TIMEOUT)
            client.request("GET", "/events")
            response = client.getresponse()
            self.stream_status = response.status
            while response.status == 200 and not self.stop.is_set():
                line = response.fp.readline()
                if not line:
                    break
                self.ticks += line == b"event: state\n"
        except (OSError, http.client.HTTPException) as error:
            self.stream_status = self.stream_status or type(error).__name__

    def _memory(self):
        while not self.stop.wait(0.05):
            self.peak_rss = max(self.peak_rss, self.server.rss_mib())


def measure(serve, dist, name):
    server = Server(serve, dist)
    try:
        time.sleep(SETTLE_SECONDS)
        before = server.rss_mib()
        attack = attacks(server)[name]()
        attack.start()
        time.sleep(0.5)  # the attack under way before the person comes
        probes = Probes(server)
        probes.start()
        time.sleep(ATTACK_SECONDS)
        probes.end()
        attack.end()
        time.sleep(SETTLE_SECONDS)
        latencies = sorted(probes.latencies) or [float("nan")]
        answers = sorted(set(attack.answers))
        return {
            "attack": name,
            "ticks/s": f"{probes.ticks / (probes.ended - probes.began):.1f}" if probes.stream_status == 200
            else f"stream {probes.stream_status}",
            "median ms": f"{statistics.median(latencies) * 1000:.0f}",
            "max ms": f"{latencies[-1] * 1000:.0f}",
            "failed": str(probes.failures),
            "RSS MiB before/peak/after": f"{before:.0f}/{max(probes.peak_rss, before):.0f}/{server.rss_mib():.0f}",
            "attacker was told": "; ".join(answers)[:60],
        }
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--serve", default="bin/gaugehost-serve")
    parser.add_argument("--dist", default="dist")
    parser.add_argument("attacks", nargs="*", default=["chunked", "no-length", "headers", "slowloris", "foreign-streams"])
    options = parser.parse_args()
    rows = [measure(options.serve, options.dist, name) for name in options.attacks]
    columns = list(rows[0])
    widths = [max(len(column), *(len(row[column]) for row in rows)) for column in columns]
    print(" | ".join(column.ljust(width) for column, width in zip(columns, widths)))
    print("-|-".join("-" * width for width in widths))
    for row in rows:
        print(" | ".join(row[column].ljust(width) for column, width in zip(columns, widths)))


if __name__ == "__main__":
    main()
