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

# One allocation is not ours to free. Each plug-in file carries its own static copy of the C++
# runtime, whose start-up code allocates an emergency pool for exceptions (eh_alloc.cc) and
# never frees it; once the stand-in unloads the plug-in, the pointer to it is gone and the block
# shows as definitely lost, once per load. Only that block is suppressed, by the name of the
# runtime's initializer, which --keep-debuginfo keeps readable after the unload.
suppressions="$logs/plugin-runtime.supp"
cat >"$suppressions" <<'SUPP'
{
   emergency-exception-pool-of-the-static-cxx-runtime-in-an-unloaded-plugin
   Memcheck:Leak
   match-leak-kinds: definite
   fun:malloc
   fun:_GLOBAL__sub_I_eh_alloc.cc
   ...
   fun:_dl_init
}
SUPP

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
        --keep-debuginfo=yes --suppressions="$suppressions" --num-callers=40 \
        --log-file="$log" "$@" >"$logs/$name.out" 2>&1; then
        grep -E "ERROR SUMMARY|definitely lost:|indirectly lost:|suppressed:" "$log" |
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
