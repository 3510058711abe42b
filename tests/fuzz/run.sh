#!/usr/bin/env bash
# Fuzzes one target for a bounded time and fails on any finding.
#
#   tests/fuzz/run.sh BUILD_DIR datagram|readers|live [SECONDS]
#
#   datagram  the plug-in's pose parser, against the C library's own conversion
#   readers   pose-send's flight readers, the timeline and the status texts they feed
#   live      pose-send's live packet decoders (FGNetFDM, MAVLink, X-Plane, ForeFlight, gpsd)
#
# BUILD_DIR is a build of the fuzz preset. The fuzzer works on a copy of the seed corpus inside
# BUILD_DIR, so the repository is never written to. A crash, a sanitizer report or a broken
# property leaves its input in BUILD_DIR/tests/fuzz/run-TARGET/findings/.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BUILD_DIR datagram|readers|live [SECONDS]" >&2
    exit 2
fi
build=$1
target=$2
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
case "$target" in
datagram)
    fuzzer="$build/tests/fuzz/pose_text_fuzzer"
    seed_dirs=("$here/corpus")
    options=(-max_len=4096 -dict="$here/pose_text.dict")
    ;;
readers)
    # Seeded with the tests' flight fixtures and a few files of the quirks they lack.
    fuzzer="$build/tests/fuzz/flight_readers_fuzzer"
    seed_dirs=("$here/../pose_send/flights" "$here/readers-corpus")
    options=(-max_len=16384 -dict="$here/readers.dict")
    ;;
live)
    fuzzer="$build/tests/fuzz/live_packets_fuzzer"
    seed_dirs=("$here/live-corpus")
    options=(-max_len=4096 -dict="$here/live.dict")
    ;;
*)
    echo "$0: unknown target \"$target\" (datagram, readers or live)" >&2
    exit 2
    ;;
esac
if [ ! -x "$fuzzer" ]; then
    echo "$0: $fuzzer not found; build the fuzz preset first (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
    exit 2
fi

work="$build/tests/fuzz/run-$target"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
for seeds in "${seed_dirs[@]}"; do
    cp "$seeds"/* "$work/corpus/"
done
seeds=$(find "$work/corpus" -type f | wc -l)
echo "fuzz: $fuzzer for $seconds s on a copy of $seeds seeds in $work/corpus"

status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${options[@]}" \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" \
    >"$work/fuzzer.log" 2>&1 || status=$?
tail -n 25 "$work/fuzzer.log"

findings=$(find "$work/findings" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "fuzz: FAILED (exit status $status, $findings finding(s) in $work/findings; full log $work/fuzzer.log)" >&2
    exit 1
fi
echo "fuzz: no findings in $seconds s; corpus grew from $seeds to $(find "$work/corpus" -type f | wc -l) inputs"
