"""Runs examples/send_poses.py against a loopback receiver and checks what it sends.

Every datagram must be six finite numbers separated by single spaces, as the pose plug-in
reads them, and lie on the example's circle near its default centre.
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


if __name__ == "__main__":
    main()
