#!/usr/bin/env bash
# Fuzzes the pose parser for a bounded time and fails on any finding.
#
#   tests/fuzz/run.sh BUILD_DIR SECONDS
#
# BUILD_DIR is a build of the fuzz preset. The fuzzer works on a copy of the seed corpus inside
# BUILD_DIR, so the repository is never written to. A crash, a sanitizer report or a result that
# differs from the C library's leaves its input in BUILD_DIR/tests/fuzz/run/findings/.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
fuzzer="$build/tests/fuzz/pose_text_fuzzer"
if [ ! -x "$fuzzer" ]; then
    echo "$0: $fuzzer not found; build the fuzz preset first (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
    exit 2
fi

work="$build/tests/fuzz/run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
cp "$here"/corpus/* "$work/corpus/"
seeds=$(find "$work/corpus" -type f | wc -l)
echo "fuzz: $fuzzer for $seconds s on a copy of $seeds seeds in $work/corpus"

status=0
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/pose_text.dict" -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" >"$work/fuzzer.log" 2>&1 || status=$?
tail -n 25 "$work/fuzzer.log"

findings=$(find "$work/findings" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "fuzz: FAILED (exit status $status, $findings finding(s) in $work/findings; full log $work/fuzzer.log)" >&2
    exit 1
fi
echo "fuzz: no findings in $seconds s; corpus grew from $seeds to $(find "$work/corpus" -type f | wc -l) inputs"
