#!/usr/bin/env bash
# Runs the end-to-end tests under valgrind's memory checker: the pose path and plug-in frame
# tests, and the soak in a reduced size. Any memory error, or any memory definitely or
# indirectly lost, fails the run.
#
#   tests/valgrind.sh BUILD_DIR [SOAK_CYCLES]
#
# BUILD_DIR is a build with the tests in it (`./dev valgrind` uses build/ci). Logs are kept in
# BUILD_DIR/valgrind/.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD_DIR [SOAK_CYCLES]" >&2
    exit 2
fi
build=$1
soak_cycles=${2:-5000}
if ! command -v valgrind >/dev/null; then
    echo "$0: valgrind is not installed" >&2
    exit 2
fi

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"


failed=()

run() {
    local name=$1
    shift
    if [ ! -x "$1" ]; then
        echo "$0: $1 not found; build the tests first" >&2
        exit 2
    fi
    echo "== valgrind: $name"
    local log="$logs/$name.log"
    if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --num-callers=40 \
        --log-file="$log" "$@" >"$logs/$name.out" 2>&1; then
        grep -E "ERROR SUMMARY|definitely lost:|indirectly lost:" "$log" |
            sed 's/^==[0-9]*== */   /'
    else
        failed+=("$name")
        tail -n 20 "$logs/$name.out"
        grep -E -A14 "Invalid|uninitialised|Mismatched|definitely lost in|indirectly lost in" \
            "$log" | head -n 120 || true
        grep -E "ERROR SUMMARY" "$log" || true
    fi
}

run pose_path_tests "$build/tests/plugins/pose_path_tests"
run plugin_tests "$build/tests/plugins/plugin_tests"
run pose_soak "$build/tests/soak/pose_soak" "--cycles=$soak_cycles"

if [ ${#failed[@]} -ne 0 ]; then
    echo "valgrind: FAILED: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
echo "valgrind: no errors and no leaks (logs in $logs)"
