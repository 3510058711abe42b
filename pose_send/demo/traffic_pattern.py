#!/usr/bin/env python3
"""Writes the demonstration flight as a GPX track: one circuit of the traffic pattern at San
Francisco International, from runway 28R back to it, one fix a second as a GPS logger records it.

    pose_send/demo/traffic_pattern.py OUTPUT.gpx

Take-off, climb out, four left turns of 90 degrees at 3 degrees a second, and a straight-in final
that touches down 300 m past the threshold. The track carries no attitude: pose-send derives it.
"""
import math
import sys

THRESHOLD = (37.6117, -122.3580)  # runway 28R
RUNWAY_HEADING = 298.0  # degrees true
GROUND = 4.0  # metres above mean sea level
START = "2024-05-01T17:00:00"  # UTC
EARTH_RADIUS = 6371008.8  # metres: a sphere is plenty for a few kilometres of demonstration


def circuit():
    """Yields (seconds, along, left, elevation) in the runway's frame, metres from the threshold."""
    t, along, left, heading, speed, elevation = 0, 0.0, 0.0, 0.0, 0.0, GROUND

    def fly(seconds, turn=0.0, climb=0.0, accelerate=0.0):
        nonlocal t, along, left, heading, speed, elevation
        for _ in range(int(seconds)):
            yield t, along, left, elevation
            t += 1
            heading += turn
            speed += accelerate
            along += speed * math.cos(math.radians(heading))
            left += speed * math.sin(math.radians(heading))
            elevation = max(GROUND, elevation + climb)

    yield from fly(25, accelerate=1.4)  # take-off roll to 35 m/s
    yield from fly(5, accelerate=1.0)
    yield from fly(50, climb=4)  # climb out at 40 m/s
    for turn_climb, leg, leg_climb in ((3, 15, 0.4), (0, 100, 0), (-2.5, 15, -2.5)):
        yield from fly(30, turn=3, climb=turn_climb)  # left turns: heading grows to the left
        yield from fly(leg, climb=leg_climb)
    yield from fly(30, turn=3, climb=-2.5)  # onto final
    speed = 35
    final = round((-along + 300) / speed)
    yield from fly(final, climb=-(elevation - GROUND) / final)
    yield from fly(20, accelerate=-1.5)  # roll-out
    yield t, along, left, elevation


def to_geographic(along, left):
    heading = math.radians(RUNWAY_HEADING)
    east = along * math.sin(heading) - left * math.cos(heading)
    north = along * math.cos(heading) + left * math.sin(heading)
    latitude = THRESHOLD[0] + math.degrees(north / EARTH_RADIUS)
    longitude = THRESHOLD[1] + math.degrees(
        east / (EARTH_RADIUS * math.cos(math.radians(THRESHOLD[0]))))
    return latitude, longitude


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: pose_send/demo/traffic_pattern.py OUTPUT.gpx")
    date, clock = START.split("T")
    hours, minutes, seconds = (int(part) for part in clock.split(":"))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<gpx version="1.1" creator="traffic_pattern.py" '
             'xmlns="http://www.topografix.com/GPX/1/1">',
             '  <trk><name>Traffic pattern, KSFO 28R</name><trkseg>']
    for t, along, left, elevation in circuit():
        latitude, longitude = to_geographic(along, left)
        total = hours * 3600 + minutes * 60 + seconds + t
        stamp = f"{date}T{total // 3600:02d}:{total // 60 % 60:02d}:{total % 60:02d}Z"
        lines.append(f'    <trkpt lat="{latitude:.7f}" lon="{longitude:.7f}">'
                     f'<ele>{elevation:.1f}</ele><time>{stamp}</time></trkpt>')
    lines += ['  </trkseg></trk>', '</gpx>', '']
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
