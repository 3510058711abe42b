#!/usr/bin/env python3
"""Fly the X-Plane user aircraft in a slow circle by sending poses to the pose plug-in.

The plug-in (Corvial, listening after F5 in the simulator) reads each UDP datagram on port
49003 as one pose: six numbers as text, separated by single spaces, in the order

    roll pitch heading latitude longitude elevation

in degrees (roll positive with the right wing down, true heading) and metres above mean sea
level, for example "0 0 298 37.6188 -122.375 4". Turn the simulator's own flight model off
with F9 so that the aircraft stays where the poses put it.

Standard library only. Try:  python3 send_poses.py --duration 60
"""

import argparse
import math
import socket
import sys
import time

WGS84_SEMI_MAJOR_AXIS = 6378137.0  # metres
WGS84_FLATTENING = 1 / 298.257223563
WGS84_ECCENTRICITY_SQUARED = WGS84_FLATTENING * (2 - WGS84_FLATTENING)
GRAVITY = 9.80665  # metres per second squared


def metres_per_degree(latitude):
    """Metres per degree of latitude and of longitude at this latitude on WGS-84."""
    sin_lat = math.sin(math.radians(latitude))
    w = 1 - WGS84_ECCENTRICITY_SQUARED * sin_lat * sin_lat
    north = math.radians(WGS84_SEMI_MAJOR_AXIS * (1 - WGS84_ECCENTRICITY_SQUARED) / w**1.5)
    east = math.radians(WGS84_SEMI_MAJOR_AXIS / math.sqrt(w) * math.cos(math.radians(latitude)))
    return north, east


def circle_pose(args, elapsed):
    """The pose `elapsed` seconds into a level clockwise circle, banked for a coordinated turn."""
    bearing = args.speed * elapsed / args.radius  # radians from north, seen from the centre
    north, east = metres_per_degree(args.lat)
    latitude = args.lat + args.radius * math.cos(bearing) / north
    longitude = args.lon + args.radius * math.sin(bearing) / east
    longitude = (longitude + 180) % 360 - 180  # a circle across the antimeridian stays on it
    heading = (math.degrees(bearing) + 90) % 360  # along the circle, clockwise
    bank = math.degrees(math.atan(args.speed**2 / (GRAVITY * args.radius)))
    return bank, 0.0, heading, latitude, longitude, args.altitude


def pose_text(pose):
    # repr() gives the shortest text that reads back exactly, with "." whatever the locale.
    return " ".join(repr(float(value)) for value in pose)


def number(low, high, above_low=False):
    """An argparse type: a finite number from `low` (or above it) to `high`."""
    def parse(text):
        try:
            value = float(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None
        if not math.isfinite(value):
            raise argparse.ArgumentTypeError(f"{text!r} is not a finite number")
        if above_low and not value > low:
            raise argparse.ArgumentTypeError(f"{text} is not above {low:.15g}")
        if not low <= value <= high:
            raise argparse.ArgumentTypeError(f"{text} is outside {low:.15g} to {high:.15g}")
        return value
    return parse


def port(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a port number") from None
    if not 1 <= value <= 65535:
        raise argparse.ArgumentTypeError(f"{text} is not a port (1 to 65535)")
    return value


def main():
    parser = argparse.ArgumentParser(description="Send a slow circle of poses to the X-Plane "
                                     "pose plug-in.")
    parser.add_argument("--host", default="127.0.0.1", help="default 127.0.0.1")
    parser.add_argument("--port", type=port, default=49003, help="default 49003")
    parser.add_argument("--rate", type=number(0.01, 100000), default=1000.0,
                        help="datagrams a second (default 1000; 0.01 to 100000). Each 0.05 s "
                        "cycle the plug-in opens a new socket and waits for the first datagram "
                        "after that; datagrams sent in between are lost, so a fast stream "
                        "keeps the simulator from waiting.")
    parser.add_argument("--duration", type=number(0, 1e9, above_low=True),
                        help="seconds to send (default: until Ctrl-C)")
    # The circle must stay clear of the poles, as pose-send's --orbit does.
    parser.add_argument("--lat", type=number(-89, 89), default=37.6188,
                        help="centre latitude (SFO; -89 to 89)")
    parser.add_argument("--lon", type=number(-180, 180), default=-122.375,
                        help="centre longitude (-180 to 180)")
    parser.add_argument("--radius", type=number(0, 50000, above_low=True), default=1000.0,
                        help="metres (default 1000; at most 50000)")
    parser.add_argument("--altitude", type=number(-1e6, 1e6), default=300.0,
                        help="metres above mean sea level (default 300; -1000000 to 1000000)")
    parser.add_argument("--speed", type=number(0, 2000, above_low=True), default=30.0,
                        help="metres a second (default 30; at most 2000)")
    args = parser.parse_args()
    if not args.host:
        parser.error("argument --host: needs a host name")

    try:
        destination = (socket.gethostbyname(args.host), args.port)
    except OSError as error:
        sys.exit(f"send_poses.py: cannot resolve {args.host!r}: {error}")
    # Not connected: a connected UDP socket would report the plug-in's port, closed between its
    # cycles, as an error on a later send.
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    period = 1 / args.rate
    start = time.monotonic()
    sent = 0
    try:
        while True:
            due = sent * period  # from a fixed start, so the rate does not drift
            if args.duration is not None and due >= args.duration:
                break
            delay = start + due - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            text = pose_text(circle_pose(args, time.monotonic() - start))
            sender.sendto(text.encode("ascii"), destination)
            sent += 1
    except KeyboardInterrupt:
        pass
    except OSError as error:
        sys.exit(f"send_poses.py: cannot send to {destination[0]}:{destination[1]}: {error}")
    print(f"sent {sent} poses to {destination[0]}:{destination[1]} "
          f"in {time.monotonic() - start:.2f} s")


if __name__ == "__main__":
    main()
