"""How evenly pose-send.exe paces its datagrams under Wine, at 20 and 1000 a second.

    PoseSendExePacing.py POSE_SEND_EXE [SECONDS]

Runs the program through wine64 (WINEPREFIX names the prefix; bench/run.sh gives it the Windows
build's) against a UDP socket on loopback for SECONDS (default 5) at each rate, and prints a
Markdown table: the rate the datagrams arrived at, its error from the rate asked for, and the
gaps between arrivals. The goal is the rate within 5%; the exit status is 1 when it is missed.
"""

import os
import shutil
import socket
import subprocess
import sys
import time

RATES = (20, 1000)
GOAL = 0.05
POSE = ["0", "0", "298", "37.6188", "-122.375", "4"]


def wine():
    found = shutil.which("wine64")
    return found or "/usr/lib/wine/wine64"


def measure(program, rate, seconds):
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    receiver.bind(("127.0.0.1", 0))
    count = int(rate * seconds) + 1
    child = subprocess.Popen([wine(), program, "--to", "127.0.0.1:%d" % receiver.getsockname()[1],
                              "--rate", str(rate), "--count", str(count), "--quiet"] + POSE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    arrivals = []
    receiver.settimeout(0.2)
    deadline = time.monotonic() + seconds + 60
    while len(arrivals) < count and time.monotonic() < deadline:
        try:
            receiver.recv(65536)
            arrivals.append(time.monotonic())
        except socket.timeout:
            if child.poll() is not None:
                break
    child.wait(timeout=60)
    if len(arrivals) < 2:
        raise SystemExit("pose-send.exe at %d Hz: only %d datagrams arrived (%s)"
                         % (rate, len(arrivals), child.stderr.read().decode()))
    gaps = sorted(b - a for a, b in zip(arrivals, arrivals[1:]))
    measured = (len(arrivals) - 1) / (arrivals[-1] - arrivals[0])
    return {
        "rate": rate,
        "arrived": len(arrivals),
        "count": count,
        "measured": measured,
        "error": measured / rate - 1,
        "median": gaps[len(gaps) // 2],
        "p99": gaps[min(len(gaps) - 1, int(len(gaps) * 0.99))],
        "max": gaps[-1],
    }


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    program = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 5
    os.environ.setdefault("WINEDEBUG", "-all")
    print("## pose-send.exe's pacing under Wine (%g s each)" % seconds)
    print()
    print("| Rate asked | Arrived | Measured rate | Error | Gap: median; p99; max |")
    print("|---|---|---|---|---|")
    missed = False
    for rate in RATES:
        figure = measure(program, rate, seconds)
        missed = missed or abs(figure["error"]) > GOAL or figure["arrived"] != figure["count"]
        print("| %d/s | %d of %d | %.2f/s | %+.2f%% | %.2f; %.2f; %.2f ms |"
              % (rate, figure["arrived"], figure["count"], figure["measured"],
                 figure["error"] * 100, figure["median"] * 1e3, figure["p99"] * 1e3,
                 figure["max"] * 1e3))
    print()
    print("Goal: the rate asked for within %.0f%%: %s" % (GOAL * 100, "missed" if missed else "met"))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
