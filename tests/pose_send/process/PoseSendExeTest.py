"""pose-send.exe as a Windows user runs it, under Wine, sending to a UDP socket on loopback.

    PoseSendExeTest.py CASE --pose-send EXE [--standin EXE --plugin XPL...] -- EMULATOR...

EMULATOR is the command that runs a Windows program (Wine, with the build's prefix). A shipped
run names the unpacked release's folders: POSE_TOOLS_DIR (a path on this machine) holds
pose-send.exe, POSE_PLUGIN_DIR (a Windows path) the plug-in folders. Every wait is bounded, so
that a broken program fails its case instead of hanging it. Timing bounds are generous; the
figures are measured in the benchmarks.
"""

import argparse
import math
import os
import pty
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

FLIGHTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "flights")
POSE = ["0", "0", "298", "37.6188", "-122.375", "4"]
HELP_HINT = "Try 'pose-send --help' for more information.\n"
CHILD_TIMEOUT = 60


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Receiver:
    """A UDP socket on an ephemeral loopback port that stamps each datagram as it arrives."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.socket.bind(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        self.arrivals = []  # (monotonic seconds, text)

    def destination(self, host="127.0.0.1"):
        return "%s:%d" % (host, self.port)

    def collect(self, child, timeout=CHILD_TIMEOUT):
        """Receives until the child has exited and nothing more is queued."""
        deadline = time.monotonic() + timeout
        self.socket.settimeout(0.05)
        while True:
            try:
                data = self.socket.recv(65536)
                self.arrivals.append((time.monotonic(), data.decode("ascii", "replace")))
                continue
            except socket.timeout:
                pass
            if child.poll() is not None:
                break
            if time.monotonic() > deadline:
                child.kill()
                raise Failure("pose-send.exe did not finish within %d s; killed" % timeout)
        self.socket.settimeout(0)
        try:
            while True:
                data = self.socket.recv(65536)
                self.arrivals.append((time.monotonic(), data.decode("ascii", "replace")))
        except BlockingIOError:
            pass
        return self.arrivals


class Programs:
    def __init__(self, options):
        tools = os.environ.get("POSE_TOOLS_DIR")
        self.pose_send = os.path.join(tools, "pose-send.exe") if tools else options.pose_send
        self.emulator = options.emulator
        self.standin = options.standin
        plugins = os.environ.get("POSE_PLUGIN_DIR")
        if plugins:
            self.plugins = [plugins + "\\%s\\win_x64\\%s.xpl" % (name, name)
                            for name in ("Halvex", "Corvial")]
        else:
            self.plugins = options.plugin or []

    def start(self, program, arguments, stdin=subprocess.DEVNULL, environment=None,
              terminal=None):
        """Output goes to pipes, or all three standard streams to the terminal given."""
        env = dict(os.environ)
        env.update(environment or {})
        output = subprocess.PIPE
        if terminal is not None:
            stdin = output = terminal
        # The emulator's first words may set variables (env NAME=value ... wine64).
        return subprocess.Popen(self.emulator + [program] + arguments, stdin=stdin,
                                stdout=output, stderr=output, env=env)

    def pose_send_child(self, arguments, **kwargs):
        return self.start(self.pose_send, arguments, **kwargs)

    def run(self, arguments, receiver=None, **kwargs):
        """Runs pose-send.exe to its end: (exit status, stdout, stderr)."""
        child = self.pose_send_child(arguments, **kwargs)
        if receiver is not None:
            receiver.collect(child)
        try:
            out, err = child.communicate(timeout=CHILD_TIMEOUT)
        except subprocess.TimeoutExpired:
            child.kill()
            raise Failure("pose-send.exe did not finish within %d s; killed" % CHILD_TIMEOUT)
        return child.returncode, decode(out), decode(err)


def decode(data):
    # The C library writes "\n" as CR LF to a pipe, as it does to a file.
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


def span(arrivals):
    return arrivals[-1][0] - arrivals[0][0]


def write(directory, name, data):
    path = os.path.join(directory, name)
    with open(path, "wb") as file:
        file.write(data)
    return path


def BadCommandLineOrFileExitsTwoAndSendsNothing(programs):
    directory = tempfile.mkdtemp(prefix="pose-send-exe-")
    good = b"0 0 298 37.6188 -122.375 4\r\n"
    bad = write(directory, "bad.csv", good + good + b"0 0 abc 47 11 600\r\n")
    # Each case is sent to the receiver where it names a destination ("{to}").
    cases = [
        # Not started from Explorer (its input is no console), so no usage and no key to wait for.
        ([], "pose-send: nothing to send: give six pose numbers, --file FILE, --orbit LAT LON or "
         "--live SOURCE\n" + HELP_HINT),
        (["--to", "{to}", "--rate", "0"] + POSE,
         "pose-send: --rate: must be above 0 Hz, got 0\n" + HELP_HINT),
        (["--to", "{to}"] + POSE[:5],
         "pose-send: expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got 5\n"
         + HELP_HINT),
        (["--to", "{to}", "--file", bad],
         "pose-send: " + bad + ":3: field 3 (heading): \"abc\" is not a number\n"),
    ]
    for arguments, expected in cases:
        receiver = Receiver()
        arguments = [receiver.destination() if word == "{to}" else word for word in arguments]
        status, out, err = programs.run(arguments, receiver)
        check(status == 2, "%s: exit status %d, not 2 (%s)" % (arguments, status, err))
        check(err == expected, "%s: stderr %r, expected %r" % (arguments, err, expected))
        check(out == "", "%s: stdout %r" % (arguments, out))
        check(not receiver.arrivals, "%s: sent %d datagrams" % (arguments, len(receiver.arrivals)))
    # A folder is a folder on Windows too, not a file it may not read.
    receiver = Receiver()
    status, out, err = programs.run(["--to", receiver.destination(), "--file", directory], receiver)
    expected = "pose-send: cannot open \"" + directory + "\": Is a directory\n"
    check(status == 1 and err == expected, "a folder: status %d, %r, not %r" % (status, err, expected))


def PacesTwentyAndAThousandASecond(programs):
    # Datagram n is due at n / rate: the first and the last are (count - 1) / rate apart.
    for rate, count in ((20, 41), (1000, 2001)):
        receiver = Receiver()
        status, out, err = programs.run(["--to", receiver.destination(), "--rate", str(rate),
                                         "--count", str(count), "--quiet"] + POSE, receiver)
        check(status == 0, "%d Hz: exit status %d (%s)" % (rate, status, err))
        arrivals = receiver.arrivals
        check(len(arrivals) == count, "%d Hz: %d of %d arrived" % (rate, len(arrivals), count))
        expected = (count - 1) / rate
        took = span(arrivals)
        check(abs(took - expected) < 0.15 * expected,
              "%d Hz: %d datagrams over %.3f s, expected %.3f s" % (rate, count, took, expected))
        # Evenly, not in bursts: a timer that wakes every 15.6 ms leaves most 5 ms slots empty.
        if rate == 1000:
            slots = set(int((when - arrivals[0][0]) / 0.005) for when, _ in arrivals)
            empty = 1 - len(slots) / (int(took / 0.005) + 1)
            check(empty < 0.25, "1000 Hz: %.0f%% of the 5 ms slots had no datagram" % (empty * 100))


def ReplaysAGpxAtTheRecordingsSpeed(programs):
    # Three fixes over 2.5 s, climbing from 600 m to 620 m.
    receiver = Receiver()
    path = os.path.join(FLIGHTS, "gpx-1.1.gpx")
    status, out, err = programs.run(["--to", receiver.destination(), "--file", path,
                                     "--exit-at-end", "--quiet"], receiver)
    check(status == 0, "exit status %d (%s)" % (status, err))
    arrivals = receiver.arrivals
    check(len(arrivals) > 500, "only %d datagrams" % len(arrivals))
    elevations = [float(text.split(" ")[5]) for _, text in arrivals]
    check(abs(elevations[0] - 600) < 1 and elevations[-1] == 620,
          "from %g m to %g m, not 600 to 620" % (elevations[0], elevations[-1]))
    check(elevations == sorted(elevations), "the elevation fell back during the climb")
    end = elevations.index(620)
    playing = arrivals[end][0] - arrivals[0][0]
    check(2.2 < playing < 2.9, "2.5 s of recording played in %.2f s" % playing)


def InterruptEndsCleanlyWithTheSummary(programs):
    receiver = Receiver()
    child = programs.pose_send_child(["--to", receiver.destination(), "--rate", "50"] + POSE)
    receiver.socket.settimeout(30)
    try:
        for _ in range(5):
            receiver.socket.recv(65536)
    except socket.timeout:
        child.kill()
        raise Failure("not 5 datagrams sent within 30 s")
    # Wine hands the signal to the console control handler, as Ctrl-C in a console does.
    child.send_signal(signal.SIGINT)
    try:
        out, err = child.communicate(timeout=CHILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        child.kill()
        raise Failure("still running %d s after the interrupt; killed" % CHILD_TIMEOUT)
    out, err = decode(out), decode(err)
    check(child.returncode == 0, "exit status %d (%s)" % (child.returncode, err))
    check(out.startswith("sent ") and (" to %s in " % receiver.destination()) in out
          and out.endswith(" a second)\n"), "summary %r" % out)
    check(err == "", "stderr %r" % err)


def ResolvesAHostNameFromTheHostsFile(programs):
    receiver = Receiver()
    status, out, err = programs.run(["--to", receiver.destination("localhost"), "--count", "5",
                                     "--rate", "100"] + POSE, receiver)
    check(status == 0, "exit status %d (%s)" % (status, err))
    check(out.startswith("sent 5 poses to %s in " % receiver.destination("localhost")),
          "summary %r" % out)
    check([text for _, text in receiver.arrivals] == [" ".join(POSE)] * 5,
          "received %r" % receiver.arrivals)


def NonAsciiFileNamesAndStandardInput(programs):
    directory = tempfile.mkdtemp(prefix="pose-send-exe-")
    # Wine takes the arguments and file names as UTF-8 only in a UTF-8 locale.
    utf8 = {"LC_ALL": "C.UTF-8"}
    bad = write(directory, "Flug über Innsbruck ✈.csv", b"0 0 90 47 11 1\nnot a row\n")
    receiver = Receiver()
    status, out, err = programs.run(["--to", receiver.destination(), "--file", bad], receiver,
                                    environment=utf8)
    check(status == 2, "exit status %d (%s)" % (status, err))
    check(err.startswith("pose-send: " + bad + ":2: "), "stderr %r" % err)
    check(not receiver.arrivals, "sent %d datagrams" % len(receiver.arrivals))

    # A byte the C library's text mode takes for the end of the file (Ctrl-Z), in a name, and
    # CR LF line ends: read from standard input as from the file itself, where text mode would
    # end the XML at the name. The poses follow the clock, so only where they start is compared.
    gpx = open(os.path.join(FLIGHTS, "gpx-1.1.gpx"), "rb").read()
    gpx = gpx.replace(b"<name>Innsbruck</name>", b"<name>Inns\x1abruck</name>")
    gpx = gpx.replace(b"\n", b"\r\n")
    good = write(directory, "Flug über Innsbruck ✈.gpx", gpx)
    for name, arguments, stdin in (("file", ["--file", good], subprocess.DEVNULL),
                                   ("stdin", ["--file", "-"], open(good, "rb"))):
        receiver = Receiver()
        status, out, err = programs.run(["--to", receiver.destination(), "--count", "20",
                                         "--rate", "1000", "--quiet"] + arguments, receiver,
                                        stdin=stdin, environment=utf8)
        check(status == 0, "%s: exit status %d (%s)" % (name, status, err))
        check(len(receiver.arrivals) == 20, "%s: %d of 20 datagrams"
              % (name, len(receiver.arrivals)))
        first = receiver.arrivals[0][1]
        start = [round(float(value), 3) for value in first.split(" ")[3:]]
        check(start == [47.26, 11.35, 600], "%s: first pose %r" % (name, first))


def LiveRelaysStandardInputAndDatagrams(programs):
    # Standard input read on a thread of its own: each line as it comes, the end held or, with
    # --exit-at-end, the end of the run.
    directory = tempfile.mkdtemp(prefix="pose-send-exe-")
    lines = write(directory, "poses.txt", b"0 0 90 47 11 1\r\nnot a pose\r\n0 0 90 47 11 2\r\n")
    receiver = Receiver()
    status, out, err = programs.run(["--to", receiver.destination(), "--live", "stdin", "--delay",
                                     "0", "--rate", "200", "--exit-at-end"], receiver,
                                    stdin=open(lines, "rb"))
    check(status == 0, "stdin: exit status %d (%s)" % (status, err))
    check(err.startswith("pose-send: warning: stdin:2: "), "stdin: stderr %r" % err)
    check("live from stdin: 2 poses received" in out, "stdin: stdout %r" % out)
    seen = set(text for _, text in receiver.arrivals)
    check(seen == {"0 0 90 47 11 1", "0 0 90 47 11 2"} or seen == {"0 0 90 47 11 2"},
          "stdin: sent %r" % sorted(seen))

    # Datagrams in the plug-in's format relayed, then silence until --live-timeout.
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    receiver = Receiver()
    child = programs.pose_send_child(["--to", receiver.destination(), "--live",
                                      "udp:%d" % port, "--rate", "200", "--live-timeout", "1"])
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.socket.settimeout(0.05)
    relayed = None
    deadline = time.monotonic() + CHILD_TIMEOUT
    while relayed is None and time.monotonic() < deadline and child.poll() is None:
        sender.sendto(b"0 0 298 37.6188 -122.375 4", ("127.0.0.1", port))
        try:
            relayed = receiver.socket.recv(65536).decode("ascii", "replace")
        except socket.timeout:
            pass
    receiver.collect(child)
    out, err = child.communicate(timeout=CHILD_TIMEOUT)
    out, err = decode(out), decode(err)
    check(relayed == "0 0 298 37.6188 -122.375 4", "udp: relayed %r (%s)" % (relayed, err))
    check(child.returncode == 1, "udp: exit status %d (%s)" % (child.returncode, err))
    check("pose-send: no input for " in err and "(--live-timeout 1 s)" in err,
          "udp: stderr %r" % err)
    check("live from udp:127.0.0.1:%d" % port in out, "udp: stdout %r" % out)


def LiveFollowsAnAircraftOfATcpStream(programs):
    # A receiver's SBS-1 over TCP on loopback: one aircraft of two followed, the connection
    # dropped and made again by pose-send.exe, then silence until --live-timeout.
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    server.settimeout(CHILD_TIMEOUT)
    port = server.getsockname()[1]

    def position(hex, time_of_day, latitude, feet):
        return ("MSG,3,1,1,%s,1,2024/05/01,%s,2024/05/01,%s,,%d,,,%f,-6.2,,,0,0,0,0\r\n"
                % (hex, time_of_day, time_of_day, feet, latitude)).encode("ascii")

    receiver = Receiver()
    child = programs.pose_send_child(["--to", receiver.destination(), "--live",
                                      "tcp:127.0.0.1:%d" % port, "--aircraft", "4ca2d1",
                                      "--delay", "0", "--rate", "200", "--live-timeout", "3"])
    for lines in ([position("3C6444", "12:00:00.000", 51.47, 9000),
                   position("4CA2D1", "12:00:00.200", 53.4, 35000)],
                  [position("4CA2D1", "12:00:05.000", 53.41, 35500)]):
        connection, _ = server.accept()
        connection.sendall(b"".join(lines))
        time.sleep(0.5)
        connection.close()
    receiver.collect(child)
    out, err = child.communicate(timeout=CHILD_TIMEOUT)
    out, err = decode(out), decode(err)
    heights = set(round(float(text.split()[5])) for _, text in receiver.arrivals)
    check(heights == {10668, 10820}, "tcp: heights sent %r (%s)" % (sorted(heights), err))
    check(child.returncode == 1, "tcp: exit status %d (%s)" % (child.returncode, err))
    check("live from tcp:127.0.0.1:%d: 2 poses received" % port in out, "tcp: stdout %r" % out)


def LiveReadsASimulatorsFgNetFdm(programs):
    # FlightGear's and JSBSim's native FDM (FGNetFDM version 24: big-endian, 408 bytes) as
    # datagrams: its pose relayed to rounding; another version dropped, saying so.
    def fdm(version):
        radian = math.pi / 180
        packet = struct.pack(">II ddd f fff", version, 0, 11.35 * radian, 47.26 * radian, 600.5,
                             12.0, -12.5 * radian, 3.25 * radian, 250.5 * radian)
        return packet + bytes(408 - len(packet))

    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    receiver = Receiver()
    child = programs.pose_send_child(["--to", receiver.destination(), "--live",
                                      "udp:%d" % port, "--delay", "0", "--rate", "200",
                                      "--duration", "3"])
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.socket.settimeout(0.05)
    relayed = None
    deadline = time.monotonic() + CHILD_TIMEOUT
    while relayed is None and time.monotonic() < deadline and child.poll() is None:
        sender.sendto(fdm(24), ("127.0.0.1", port))
        try:
            relayed = receiver.socket.recv(65536).decode("ascii", "replace")
        except socket.timeout:
            pass
    sender.sendto(fdm(25), ("127.0.0.1", port))
    receiver.collect(child)
    out, err = child.communicate(timeout=CHILD_TIMEOUT)
    out, err = decode(out), decode(err)
    expected = [-12.5, 3.25, 250.5, 47.26, 11.35, 600.5]
    numbers = [float(value) for value in (relayed or "").split()]
    check(len(numbers) == 6 and all(abs(a - b) < 1e-4 for a, b in zip(numbers, expected)),
          "fgnetfdm: relayed %r (%s)" % (relayed, err))
    check(child.returncode == 0, "fgnetfdm: exit status %d (%s)" % (child.returncode, err))
    check("FGNetFDM version 25; pose-send reads version 24" in err, "fgnetfdm: stderr %r" % err)
    check(", 1 dropped" in out, "fgnetfdm: stdout %r" % out)


class OnAConsole:
    """pose-send.exe on a console: Wine makes one of a terminal it is started on, and draws it
    with escape sequences, a space as 'erase, cursor right'. `shown` is the text without them."""

    def __init__(self, programs, arguments):
        self.master, slave = pty.openpty()
        self.child = programs.start(programs.pose_send, arguments, terminal=slave)
        os.close(slave)
        self.raw = b""
        self.closed = False

    @property
    def shown(self):
        text = self.raw.decode("utf-8", "replace").replace("\x1b[1C", " ")
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)

    def read(self, until=lambda shown: False, timeout=CHILD_TIMEOUT):
        """Reads until `until` holds for what is shown, the program has ended, or the timeout."""
        deadline = time.monotonic() + timeout
        while not self.closed and not until(self.shown) and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:  # the terminal's last user is gone
                    data = b""
                self.closed = not data
                self.raw += data
            elif self.child.poll() is not None:
                break

    def type(self, keys):
        os.write(self.master, keys)

    def finish(self):
        """Reads to the end; the exit status and all that was shown."""
        self.read()
        os.close(self.master)
        if self.child.poll() is None:
            self.child.kill()
            raise Failure("pose-send.exe did not finish within %d s; killed" % CHILD_TIMEOUT)
        return self.child.wait(), self.shown


def on_a_console(programs, arguments):
    return OnAConsole(programs, arguments).finish()


def StatusLineOnAConsole(programs):
    receiver = Receiver()
    arguments = ["--to", receiver.destination(), "--duration", "1.5", "--rate", "100"] + POSE
    status, shown = on_a_console(programs, arguments)
    check(status == 0, "exit status %d: %r" % (status, shown))
    check(re.search(r"\rsent +[0-9]+ +poses, +[0-9.]+ +a +second, +[0-9.]+ +s", shown),
          "no status line: %r" % shown)
    check(re.search(r"sent +[0-9]+ +poses +to +" + re.escape(receiver.destination()), shown),
          "no summary: %r" % shown)

    status, shown = on_a_console(programs, arguments + ["--quiet"])
    check(status == 0 and shown.strip() == "", "with --quiet: status %d, %r" % (status, shown))


def StartedFromExplorerShowsUsageAndWaitsForAKey(programs):
    # Without arguments and alone on a console of its own, as a double-click in Explorer starts
    # it: the window would close with the program before the usage could be read.
    console = OnAConsole(programs, [])
    console.read(until=lambda shown: "Press a key" in shown)
    # The console wraps at 80 columns: each text looked for fits on one line.
    check("Usage: pose-send [options] ROLL PITCH HEADING LAT LON ELEV" in console.shown
          and "pose-send runs in a command prompt or PowerShell. Press a key" in console.shown,
          "no usage: ...%r" % console.shown[-300:])
    time.sleep(1)
    check(console.child.poll() is None, "ended without waiting for a key")
    console.type(b"x")
    status, shown = console.finish()
    check(status == 0, "exit status %d after the key" % status)
    check("nothing to send" not in shown, "a usage error, not the usage: %r" % shown)


def AFileDroppedOntoItWaitsForAKeyAtTheEnd(programs):
    # A file dropped onto pose-send.exe in Explorer is its only argument, on a console of its
    # own: it is read as --file would read it, and what it says stays until a key is pressed.
    # The file is refused, so that nothing goes to the plug-in's port.
    directory = tempfile.mkdtemp(prefix="pose-send-exe-")
    dropped = write(directory, "dropped flight.csv", b"time,lat,lon,alt\r\n0,47,11,600\r\n"
                    b"1,47,abc,600\r\n")
    console = OnAConsole(programs, [dropped])
    console.read(until=lambda shown: "Press a key" in shown)
    flat = re.sub(r"\s+", " ", console.shown)
    check("dropped flight.csv:3: column \"lon\": \"abc\" is not a number" in flat,
          "no error naming the file: %r" % console.shown)
    time.sleep(1)
    check(console.child.poll() is None, "ended without waiting for a key")
    console.type(b"x")
    status, shown = console.finish()
    check(status == 2, "exit status %d after the key, not the refusal's 2" % status)


def ThePageAnswersAndPlaysAnUploadedFlight(programs):
    import json
    import urllib.error
    import urllib.request
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    receiver = Receiver()
    child = programs.pose_send_child(["--ui", "127.0.0.1:%d" % port, "--rate", "50", "--to",
                                      receiver.destination()])
    base = "http://127.0.0.1:%d" % port

    def request(path, data=None, headers=None):
        answer = urllib.request.urlopen(urllib.request.Request(base + path, data=data,
                                                               headers=headers or {}), timeout=10)
        return answer.status, answer.read()

    try:
        deadline = time.monotonic() + 30
        page = None
        while page is None and time.monotonic() < deadline:
            try:
                page = request("/")
            except OSError:
                time.sleep(0.2)
        check(page is not None and page[0] == 200 and b"Flight file" in page[1],
              "the page not served within 30 s")
        with open(os.path.join(FLIGHTS, "gpx-1.1.gpx"), "rb") as flight:
            status, body = request("/api/flight?name=gpx-1.1.gpx", flight.read())
        check(status == 200 and "GPX, 3 fixes" in json.loads(body)["info"],
              "upload: %d %r" % (status, body[:200]))
        request("/api/play", b"{}", {"Content-Type": "application/json"})
        receiver.socket.settimeout(10)
        try:
            datagram = receiver.socket.recv(65536).decode()
        except socket.timeout:
            raise Failure("nothing sent within 10 s of Play")
        elevation = float(datagram.split(" ")[5])
        check(600 <= elevation <= 620, "elevation %g, not within the flight's" % elevation)
        try:
            request("/api/pause", b"{}", {"Origin": "http://evil.example"})
            raise Failure("a cross-origin Pause was answered")
        except urllib.error.HTTPError as error:
            check(error.code == 403, "a cross-origin Pause got %d, not 403" % error.code)
    finally:
        child.send_signal(signal.SIGINT)
        try:
            child.communicate(timeout=CHILD_TIMEOUT)
        except subprocess.TimeoutExpired:
            child.kill()
            raise Failure("still running %d s after the interrupt; killed" % CHILD_TIMEOUT)
    check(child.returncode == 0, "exit status %d after the interrupt" % child.returncode)


def FliesCorvialInTheStandin(programs):
    check(programs.standin and len(programs.plugins) == 2, "no stand-in or plug-ins named")
    # The stand-in's script waits a while for Wine to start the sender, then prints what the
    # simulator saw.
    standin = programs.start(programs.standin,
                             ["--realtime", "--quiet", "--script",
                              "press F9; press F5; run 6s; print"] + programs.plugins)
    sender = programs.pose_send_child(["--duration", "8", "--quiet", "-12.5", "2", "90",
                                       "47.26", "11.35", "1200"])
    try:
        out, err = standin.communicate(timeout=CHILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        standin.kill()
        raise Failure("the stand-in did not finish within %d s; killed" % CHILD_TIMEOUT)
    finally:
        sender.kill()
        sender.communicate()
    out = decode(out)
    check(standin.returncode == 0, "stand-in exit status %d: %s%s"
          % (standin.returncode, out, decode(err)))
    rows = [line.split() for line in out.splitlines() if line.strip()[:1].isdigit()]
    check(rows, "the stand-in printed no state: %s" % out)
    state = rows[-1]
    # time, latitude, longitude, elevation, heading, bank, pitch, ...
    check(abs(float(state[1]) - 47.26) < 1e-6 and abs(float(state[2]) - 11.35) < 1e-6
          and abs(float(state[3]) - 1200) < 0.01, "the aircraft is at %s" % state[1:4])
    check(abs(float(state[4]) - 90) < 0.01 and abs(float(state[5]) + 12.5) < 0.01
          and abs(float(state[6]) - 2) < 0.01, "heading, bank, pitch %s" % state[4:7])
    check("faults              0" in out, "the stand-in reports faults: %s" % out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--pose-send", required=True)
    parser.add_argument("--standin")
    parser.add_argument("--plugin", action="append")
    parser.add_argument("emulator", nargs="+")
    options = parser.parse_args()
    case = globals().get(options.case)
    if case is None:
        print("no case %s" % options.case)
        return 2
    try:
        case(Programs(options))
    except Failure as failure:
        print("FAIL: %s: %s" % (options.case, failure))
        return 1
    print("ok: %s" % options.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
