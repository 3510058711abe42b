#!/usr/bin/env bash
# Tests the release as a user receives it. Each zip is checked against its checksum file and
# unpacked into a fresh folder, as into Resources/plugins; the plug-in folders of the build
# trees are moved out of reach meanwhile, so that nothing is loaded from them. Then:
#  - in the Debian 11 root, the load check built there opens each Linux plug-in with every
#    symbol bound and takes it through its life, and pose-send replays a GPX track at its speed,
#    paces its datagrams and resolves a name through the NSS module there (the tests of
#    tests/release/ShippedPoseSendTest.cpp, sending to a listener on this machine's loopback);
#  - on this machine, the tests of the plug-in files (ctest label plugin_files: the stand-in's
#    end-to-end pose tests, lifecycle, identification and symbol-table tests) load the unpacked
#    Linux files, and under Wine the unpacked Windows files; pose-send.exe's process tests
#    (label shipped_tools) run the unpacked pose-send.exe under Wine.
# Each file tested is compared with its member of the zip (SHA-256) before and after, and gdb
# reads each binary's source lines from the debug zip.
#
#   release/test-shipped.sh OUT_DIR LINUX_BUILD WINDOWS_BUILD
#
# OUT_DIR holds what release/package.sh made; LINUX_BUILD and WINDOWS_BUILD are built test
# trees (the ci and windows presets).
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 OUT_DIR LINUX_BUILD WINDOWS_BUILD" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
out=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
windows_build=$(cd "$3" && pwd)
version=$(head -n 1 VERSION)
name="XPlanePoseLink-$version"
zip="$out/$name.zip"
root="build/debian11-root"
loader=/src/build/tests/loadcheck/plugin_load_check
if [ ! -f "$zip" ] || [ ! -x "$root$loader" ]; then
    echo "$0: $zip or the root's load check is missing: run release/package.sh $out first" >&2
    exit 2
fi

echo "== checksums, each beside its zip alone, as a user who downloads one has them"
for each in "$name" "$name-debug"; do
    alone=$(mktemp -d)
    cp "$out/$each.zip" "$out/$each.sha256" "$alone/"
    (cd "$alone" && sha256sum -c "$each.sha256") || {
        rm -rf "$alone"
        exit 1
    }
    rm -rf "$alone"
done

fresh=$(mktemp -d /tmp/shipped.XXXXXX)
hidden=()
restore() {
    for build in "${hidden[@]}"; do
        mv "$build/plugins.out-of-reach" "$build/plugins"
    done
    rm -rf "$fresh" "$root/tmp/shipped"
}
trap restore EXIT
unzip -q "$zip" -d "$fresh/plugins"
for build in "$linux_build" "$windows_build"; do
    mv "$build/plugins" "$build/plugins.out-of-reach"
    hidden+=("$build")
done

tested=(Halvex/lin_x64/Halvex.xpl Corvial/lin_x64/Corvial.xpl Corvial/tools/pose-send
    Halvex/win_x64/Halvex.xpl Corvial/win_x64/Corvial.xpl Corvial/tools/pose-send.exe)
same_as_zip() {
    for member in "${tested[@]}"; do
        local unpacked zipped
        unpacked=$(sha256sum <"$fresh/plugins/$member")
        zipped=$(unzip -p "$zip" "$member" | sha256sum)
        if [ "$unpacked" != "$zipped" ]; then
            echo "$0: $member differs from the zip's" >&2
            exit 1
        fi
        echo "${unpacked%% *}  $member"
    done
}
top=$(cd "$fresh/plugins" && echo *)
if [ "$top" != "Corvial Halvex" ]; then
    echo "$0: the zip puts '$top' into Resources/plugins, not just Corvial and Halvex" >&2
    exit 1
fi
echo "== the files tested, as in the zip"
same_as_zip

echo "== the debug zip, unpacked over a copy: gdb finds each binary's source lines"
mkdir -p "$fresh/debugging"
cp -a "$fresh/plugins/." "$fresh/debugging/"
unzip -q "$out/$name-debug.zip" -d "$fresh/debugging"
for binary in "${tested[@]}"; do
    function=XPluginStart
    [[ $binary == */pose-send ]] && function=main
    [[ $binary == */pose-send.exe ]] && function=wmain
    line=$(gdb -nx -batch -ex "info line $function" "$fresh/debugging/$binary" 2>&1 | tail -n 1)
    if [[ $line != Line\ * ]]; then
        echo "$0: gdb finds no source line for $function in $binary: $line" >&2
        exit 1
    fi
    echo "$binary: ${line%% starts at*}"
done

echo "== Debian 11 (glibc $(chroot "$root" ldd --version | head -n 1 | awk '{print $NF}'))"
mkdir -p "$root/tmp/shipped"
cp -a "$fresh/plugins/." "$root/tmp/shipped/"
chroot "$root" "$loader" /tmp/shipped/Halvex/lin_x64/Halvex.xpl \
    /tmp/shipped/Corvial/lin_x64/Corvial.xpl
chroot "$root" /tmp/shipped/Corvial/tools/pose-send --version
POSE_SEND_ROOT="$(cd "$root" && pwd)" POSE_SEND_PROGRAM=/tmp/shipped/Corvial/tools/pose-send \
    "$linux_build/tests/release/shipped_pose_send_test"

echo "== stand-in, Linux files"
POSE_PLUGIN_DIR="$fresh/plugins" ctest --test-dir "$linux_build" --output-on-failure \
    --no-tests=error --timeout 300 -L plugin_files

echo "== stand-in under Wine, Windows files, and pose-send.exe"
POSE_PLUGIN_DIR="Z:${fresh//\//\\}\\plugins" POSE_TOOLS_DIR="$fresh/plugins/Corvial/tools" \
    tests/wine/run.sh "$windows_build" -L 'plugin_files|shipped_tools'

echo "== the files tested are still those of the zip"
same_as_zip >/dev/null
echo "shipped files tested: $zip"
