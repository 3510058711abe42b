#!/usr/bin/env bash
# The demonstration: both plug-ins in the stand-in simulator, the override on (F9), listening on
# (F5), and pose-send flying the aircraft: first a circle over San Francisco International for
# ten seconds, then the replay of a recorded flight, one circuit of the traffic pattern from
# runway 28R, written as a GPS track by pose_send/demo/traffic_pattern.py and played twenty times
# as fast as it was flown.
#
#   pose_send/demo/demo.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: pose_send/demo/demo.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
out="$build/demo"
mkdir -p "$out"
here=$(dirname "$0")

latitude=37.6188
longitude=-122.3750
plugins=("$build/plugins/Halvex/lin_x64/Halvex.xpl" "$build/plugins/Corvial/lin_x64/Corvial.xpl")

sender=
trap '[ -z "$sender" ] || kill "$sender" 2>/dev/null || true' EXIT

# fly NAME SECONDS TITLE: runs the stand-in while the sender started just before it flies the
# aircraft; the picture is titled with the flight.
fly() {
    local name=$1 seconds=$2 title=$3
    "$build/standin/xplane-standin" --every 1 \
        --track-csv "$out/$name.csv" --track-svg "$out/$name.svg" --track-title "$title" \
        --script "press F9; press F5; run ${seconds}s; press F5; run 0.1s" "${plugins[@]}"
    kill "$sender" 2>/dev/null || true
    wait "$sender" 2>/dev/null || true
    sender=
}

cat <<TEXT
Flying the user aircraft from outside, in the stand-in simulator:
  pose-send --orbit $latitude $longitude   sends a steep level turn, 250 m radius, to 127.0.0.1:49003
  Halvex.xpl, F9                        switches the simulator's own flight model off
  Corvial.xpl, F5                       takes one pose per 0.05 s cycle and places the aircraft
What the simulator saw, once a second:

TEXT

# The sender starts first: while listening, each cycle waits for the next datagram.
"$build/pose_send/pose-send" --orbit "$latitude" "$longitude" --radius 250 --speed 50 --altitude 300 --quiet &
sender=$!
fly track "$seconds" "A steep level turn over San Francisco International: pose-send --orbit $latitude $longitude"

python3 "$here/traffic_pattern.py" "$out/pattern.gpx"
cat <<TEXT

Then a recorded flight: one circuit of the traffic pattern at San Francisco, a GPS track of
one fix a second with no attitude in it ($out/pattern.gpx).
  pose-send --file pattern.gpx --time-scale 20   plays it twenty times as fast, each datagram
                                                 interpolated, heading, pitch and bank derived
What the simulator saw, once a second:

TEXT
"$build/pose_send/pose-send" --file "$out/pattern.gpx" --time-scale 20 --quiet &
sender=$!
fly pattern 21 "One circuit of the traffic pattern from runway 28R, SFO: pose-send --file pattern.gpx"

cat <<TEXT

The tracks the aircraft was placed on:
  $out/track.csv     $out/pattern.csv     one row per applied pose
  $out/track.svg     $out/pattern.svg     plan view and profile (open them in a browser)
TEXT
