#!/bin/sh
# The Python example from the README, sending to the real Corvial.xpl in the stand-in simulator.
#   PythonExampleInStandin.sh PYTHON EXAMPLE RUNNER CORVIAL_XPL WORK_DIR
set -eu
python=$1 example=$2 runner=$3 corvial=$4 work=$5
mkdir -p "$work"
track="$work/python-example-track.csv"
rm -f "$track"

"$python" "$example" --duration 60 &
sender=$!
trap 'kill "$sender" 2>/dev/null || true' EXIT

# Bounded: should the poses not arrive, the listening cycle would wait for ever.
status=0
timeout 30 "$runner" --simulated --quiet --track-csv "$track" \
    --script "press F5; run 40 cycles; press F5; run 1 cycles" "$corvial" || status=$?
if [ "$status" -eq 124 ]; then
    echo "the runner did not end within 30 s: a cycle waited for the example's poses" >&2
    exit 1
fi
[ "$status" -eq 0 ] || { echo "the runner ended with status $status" >&2; exit 1; }

applied=$(($(wc -l <"$track") - 1))
echo "poses applied: $applied"
[ "$applied" -eq 40 ] || { echo "expected 40 poses, one per listening cycle" >&2; exit 1; }
