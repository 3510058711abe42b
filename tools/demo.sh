#!/usr/bin/env bash
# The demonstration: both plug-ins in the stand-in simulator, the override on (F9), listening on
# (F5), and pose-send flying a circle over San Francisco International for ten seconds.
#
#   tools/demo.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: tools/demo.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
out="$build/demo"
mkdir -p "$out"

latitude=37.6188
longitude=-122.3750

cat <<TEXT
Flying the user aircraft from outside, in the stand-in simulator:
  pose-send --orbit $latitude $longitude   sends a steep level turn, 250 m radius, to 127.0.0.1:49003
  Halvex.xpl, F9                        switches the simulator's own flight model off
  Corvial.xpl, F5                       takes one pose per 0.05 s cycle and places the aircraft
What the simulator saw, once a second:

TEXT

# The sender starts first: while listening, each cycle waits for the next datagram.
"$build/tools/pose-send" --orbit "$latitude" "$longitude" --radius 250 --speed 50 --altitude 300 --quiet &
sender=$!
trap 'kill "$sender" 2>/dev/null || true' EXIT

"$build/standin/xplane-standin" --every 1 \
    --track-csv "$out/track.csv" --track-svg "$out/track.svg" \
    --script "press F9; press F5; run ${seconds}s; press F5; run 0.1s" \
    "$build/plugins/Halvex/lin_x64/Halvex.xpl" "$build/plugins/Corvial/lin_x64/Corvial.xpl"

cat <<TEXT

The track the aircraft was placed on:
  $out/track.csv   one row per applied pose
  $out/track.svg   plan view (open it in a browser)
TEXT
