#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, in a Wine prefix of the build's own.
#
#   tests/wine/run.sh BUILD_DIR [ctest arguments...]
#
# The Wine server is started to stay up and the prefix is booted before ctest, so that each
# test starts in a fraction of a second rather than paying for a cold Wine start, and so that
# the services Wine starts at boot do not hold a test's output open. The server is stopped at
# the end. A test that fails is run once more on its own, and the log names it.
set -euo pipefail
if [ $# -lt 1 ] || [ ! -f "$1/CTestTestfile.cmake" ]; then
    echo "usage: $0 BUILD_DIR [ctest arguments...] (a configured and built Windows build)" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shift

wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || [ ! -x /usr/lib/wine/wine64 ] || wine64=/usr/lib/wine/wine64
if [ -z "$wine64" ]; then
    echo "$0: wine64 not found (install the wine64 and wine packages)" >&2
    exit 1
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# The same prefix and settings as the emulator that the toolchain file gives ctest.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko: the tests need neither, and asking for them would stall the boot.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
started=$(date +%s)
if ! timeout 300 "$wine64" wineboot -i >"$build/wine-boot.log" 2>&1; then
    echo "$0: booting the Wine prefix failed; see $build/wine-boot.log" >&2
    exit 1
fi
echo "wine: prefix $WINEPREFIX booted in $(($(date +%s) - started)) s"

jobs=$(nproc 2>/dev/null || echo 2)
if ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" "$@"; then
    exit 0
fi
# Wine now and then fails to start one of many programs started at once, silently under
# WINEDEBUG=-all. A test that failed is run once more on its own, and the log says which.
failed=$(sed 's/^[0-9]*://' "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | paste -sd' ')
echo "wine: failed in the parallel run, now run once more, one at a time: ${failed:-(none listed)}"
ctest --test-dir "$build" --output-on-failure --timeout 300 --rerun-failed
echo "wine: the tests above failed in the parallel run and passed when run again alone"
