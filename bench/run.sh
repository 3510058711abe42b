#!/usr/bin/env bash
# Runs the pose path's benchmarks and prints the results table.
#
#   bench/run.sh BUILD_DIR [end-to-end options]
#
# BUILD_DIR is a build with the benchmarks in it; `./dev bench` makes a Release one
# (build/release-bench) and runs this on it. The micro-benchmarks come first, then the
# end-to-end program's table, which is also kept in BUILD_DIR/bench/results.md. Options after
# BUILD_DIR go to the end-to-end program: --cost-cycles=N, --latency-cycles=N, --rate-seconds=S,
# --parser-only. Exits non-zero when a goal is missed or could not be measured. When
# POSE_PLUGIN_DIR names an unpacked release, its Corvial.xpl's cycle is then measured beside the
# build's; when POSE_SEND_EXE names a Windows pose-send.exe, its pacing is measured under Wine
# (in the prefix WINEPREFIX names).
# Then a 20 Hz sender relayed by pose-send --live into the build's Corvial.xpl, and 50 Hz
# MAVLink and X-Plane RPOS senders.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [--cost-cycles=N] [--latency-cycles=N] [--rate-seconds=S] [--parser-only]" >&2
    exit 2
fi
build=$1
shift
micro="$build/bench/pose_micro_bench"
end_to_end="$build/bench/pose_path_bench"
for program in "$micro" "$end_to_end"; do
    if [ ! -x "$program" ]; then
        echo "$0: $program not found; build with the benchmarks first (cmake --preset release-bench && cmake --build --preset release-bench)" >&2
        exit 2
    fi
done

echo "== Micro-benchmarks"
"$micro" --benchmark_min_time=0.5

echo
echo "== End to end (about a minute)"
status=0
"$end_to_end" "$@" | tee "$build/bench/results.md" || status=$?

if [ -n "${POSE_PLUGIN_DIR:-}" ]; then
    echo
    echo "== The released Corvial.xpl beside the build's"
    "$build/bench/shipped_cycle_bench" "$build/plugins/Corvial/lin_x64/Corvial.xpl" \
        "$POSE_PLUGIN_DIR/Corvial/lin_x64/Corvial.xpl" | tee "$build/bench/shipped.md"
fi

echo
echo "== pose-send's datagram text"
"$build/bench/datagram_text_bench" --benchmark_min_time=0.5
echo
echo "== One datagram to several destinations (--to again and again)"
"$build/bench/fan_out_bench" --benchmark_min_time=0.5
echo
echo "== A seek while a replay plays (the replay's keys)"
"$build/bench/replay_seek_bench" --benchmark_min_time=0.5
echo
echo "== A live stream's lines (pose-send --live tcp:)"
"$build/bench/live_stream_bench" --benchmark_min_time=0.5
echo
echo "== A datagram of each live format (pose-send --live udp:)"
"$build/bench/live_packet_bench" --benchmark_min_time=0.5
if [ -n "${POSE_SEND_EXE:-}" ]; then
    echo
    echo "== pose-send.exe's pacing under Wine"
    python3 "$(dirname "$0")/PoseSendExePacing.py" "$POSE_SEND_EXE" |
        tee "$build/bench/windows-pacing.md" || status=1
fi

relay="$build/bench/live_relay_bench"
if [ -x "$relay" ]; then
    echo
    echo "== A 20 Hz sender relayed by pose-send --live (about half a minute)"
    "$relay" "$build/plugins/Corvial/lin_x64/Corvial.xpl" "$build/pose_send/pose-send" |
        tee "$build/bench/live.md" || status=1
    for format in mavlink rpos; do
        echo
        echo "== A 50 Hz $format sender relayed by pose-send --live (about half a minute)"
        "$relay" "$build/plugins/Corvial/lin_x64/Corvial.xpl" "$build/pose_send/pose-send" 10 \
            "$format" 50 | tee "$build/bench/live-$format.md" || status=1
    done
fi

flights="$build/bench/flight_file_bench"
if [ -x "$flights" ]; then
    echo
    echo "== Loading big recorded flights into pose-send"
    "$flights"
fi
exit "$status"
