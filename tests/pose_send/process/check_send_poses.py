"""Runs examples/send_poses.py against a loopback receiver and checks what it sends.

Every datagram must be six finite numbers separated by single spaces, as the pose plug-in
reads them, and lie on the example's circle near its default centre. Arguments that would send
what the plug-in drops, or nothing at all, are refused as a usage error before anything is sent.
"""

import math
import re
import socket
import subprocess
import sys
import time

NUMBER = re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?")
CENTRE = (37.6188, -122.375)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    script = sys.argv[1]
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    receiver.bind(("127.0.0.1", 0))
    port = receiver.getsockname()[1]

    # Received while the example runs: its stream is faster than a socket buffer holds.
    child = subprocess.Popen([sys.executable, script, "--port", str(port), "--duration", "0.5"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 30
    datagrams = []
    receiver.settimeout(0.1)
    while child.poll() is None:
        if time.monotonic() > deadline:
            child.kill()
            fail("send_poses.py did not finish within 30 s")
        try:
            datagrams.append(receiver.recv(65536))
        except socket.timeout:
            pass
    stdout, stderr = child.communicate(timeout=30)
    if child.returncode != 0:
        fail(f"send_poses.py exited with {child.returncode}: {stderr}")

    # Loopback delivers each datagram before sendto returns, so the rest are queued by now.
    receiver.setblocking(False)
    while True:
        try:
            datagrams.append(receiver.recv(65536))
        except BlockingIOError:
            break
    if not datagrams:
        fail("no datagram arrived")

    metres_per_degree = 111_000
    for datagram in datagrams:
        text = datagram.decode("ascii")
        fields = text.split(" ")
        if len(fields) != 6 or not all(NUMBER.fullmatch(field) for field in fields):
            fail(f"not six numbers separated by single spaces: {text!r}")
        values = [float(field) for field in fields]
        if not all(math.isfinite(value) for value in values):
            fail(f"not finite: {text!r}")
        north = (values[3] - CENTRE[0]) * metres_per_degree
        east = (values[4] - CENTRE[1]) * metres_per_degree * math.cos(math.radians(CENTRE[0]))
        if abs(math.hypot(north, east) - 1000) > 20 or values[5] != 300.0:
            fail(f"not on the default circle: {text!r}")
    summary = re.fullmatch(rf"sent (\d+) poses to 127\.0\.0\.1:{port} in \S+ s\n", stdout)
    if not summary or int(summary.group(1)) < len(datagrams):
        fail(f"summary does not match the datagrams received: {stdout!r}")
    print(f"{len(datagrams)} datagrams checked, for example {datagrams[-1].decode()!r}")
    check_refusals(script, receiver, port)


REFUSED = [
    (["--lat", "95"], "argument --lat: 95 is outside -89 to 89"),
    (["--lon", "-181"], "argument --lon: -181 is outside -180 to 180"),
    (["--radius", "nan"], "argument --radius: 'nan' is not a finite number"),
    (["--radius", "0"], "argument --radius: 0 is not above 0"),
    (["--altitude", "nan"], "argument --altitude: 'nan' is not a finite number"),
    (["--altitude", "2e6"], "argument --altitude: 2e6 is outside -1000000 to 1000000"),
    (["--speed", "inf"], "argument --speed: 'inf' is not a finite number"),
    (["--rate", "1e-20"], "argument --rate: 1e-20 is outside 0.01 to 100000"),
    (["--duration", "-1"], "argument --duration: -1 is not above 0"),
    (["--port", "70000"], "argument --port: 70000 is not a port (1 to 65535)"),
    (["--port", "http"], "argument --port: 'http' is not a port number"),
    (["--host", ""], "argument --host: needs a host name"),
]


def check_refusals(script, receiver, port):
    for arguments, message in REFUSED:
        command = [sys.executable, script, "--port", str(port), "--duration", "0.2"] + arguments
        child = subprocess.run(command, capture_output=True, text=True, timeout=30)
        shown = " ".join(arguments)
        if child.returncode != 2 or child.stdout:
            fail(f"{shown}: exit status {child.returncode}, output {child.stdout!r}, not 2")
        if not child.stderr.startswith("usage: ") or message not in child.stderr:
            fail(f"{shown}: the usage message does not say {message!r}: {child.stderr!r}")
        try:
            receiver.recv(65536)
            fail(f"{shown}: sent a datagram despite the refusal")
        except BlockingIOError:
            pass
    print(f"{len(REFUSED)} bad arguments refused")


if __name__ == "__main__":
    main()
