#!/usr/bin/env bash
# Builds the release: one zip that unpacks straight into X-Plane's Resources/plugins, a zip of
# the debug files split off its binaries, and a checksum file for each.
#
#   release/package.sh OUT_DIR
#
# The Linux plug-ins and pose-send are built in a Debian 11 root (release/debian11-root.sh), so
# that they run with its C library and every later one; the Windows plug-ins and pose-send.exe
# with MinGW-w64 on this machine (pose-send.exe's libraries cross-built by
# release/windows-libraries.sh). Everything is built Release with debug information, which is then
# split into the debug zip (each binary names its file by a debug link) and stripped from the
# shipped files; source paths in it are relative to the repository.
# release/CheckShippedFiles.cmake checks the shipped files before they are zipped.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUT_DIR" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
mkdir -p "$1"
out=$(cd "$1" && pwd)
jobs=${POSE_JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(head -n 1 VERSION)
name="XPlanePoseLink-$version"
root="build/debian11-root"

# --- Linux plug-ins and pose-send, in the Debian 11 root -----------------------------------
release/debian11-root.sh "$root"
# The sources as they stand (tracked and new files), copied with their times so that the
# root's build is incremental.
rm -rf "$root/src/tree"
mkdir -p "$root/src/tree"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$root/src/tree"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        "$@"
}
in_root cmake -S /src/tree -B /src/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS=-g -ffile-prefix-map=/src/tree/=" -DPOSE_PLUGINS_ONLY=ON \
    -DPOSE_WERROR=ON >/dev/null
in_root cmake --build /src/build -j "$jobs"
linux_build="$root/src/build"
# pose-send carries its C++ runtime, pugixml, GeographicLib, minizip and zlib; the C library
# stays shared.
in_root cmake -S /src/tree -B /src/build-tools -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS=-g -ffile-prefix-map=/src/tree/=" -DPOSE_TOOLS_ONLY=ON \
    -DPOSE_STATIC_TOOLS=ON -DPOSE_WERROR=ON >/dev/null
in_root cmake --build /src/build-tools -j "$jobs"
tools_build="$root/src/build-tools"
if ! version_shown=$(in_root /src/build-tools/pose_send/pose-send --version) ||
    [ "$version_shown" != "pose-send $version" ]; then
    echo "$0: pose-send --version shows '$version_shown', not 'pose-send $version'" >&2
    exit 1
fi

# --- Windows plug-ins and pose-send.exe, on this machine -----------------------------------
release/windows-libraries.sh build/windows-libraries
for preset in package-windows package-windows-tools; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done
windows_build=build/package-windows
windows_tools_build=build/package-windows-tools

# --- Staging: shipped files stripped, their debug information beside them -----------------
stage="$out/.stage"
rm -rf "$stage"
mkdir -p "$stage/plugins" "$stage/debug"
# ship OBJCOPY BUILT PATH: BUILT, stripped, as plugins/PATH; its debug information as
# debug/PATH.debug, which the stripped file names by a debug link.
ship() {
    local objcopy=$1 built path=$3
    built=$(realpath "$2")
    local shipped="$stage/plugins/$path" debug="$stage/debug/$path.debug"
    mkdir -p "$(dirname "$shipped")" "$(dirname "$debug")"
    "$objcopy" --only-keep-debug "$built" "$debug"
    # The link holds the debug file's name and checksum; gdb looks for it beside the binary.
    (cd "$(dirname "$debug")" &&
        "$objcopy" --strip-all --add-gnu-debuglink="$(basename "$debug")" \
            "$built" "$shipped")
    chmod 0755 "$shipped"
    chmod 0644 "$debug"
}
for plugin in Halvex Corvial; do
    ship objcopy "$linux_build/plugins/$plugin/lin_x64/$plugin.xpl" "$plugin/lin_x64/$plugin.xpl"
    ship x86_64-w64-mingw32-objcopy "$windows_build/plugins/$plugin/win_x64/$plugin.xpl" \
        "$plugin/win_x64/$plugin.xpl"
    install -m 0644 LICENSE "$stage/plugins/$plugin/"
done
ship objcopy "$tools_build/pose_send/pose-send" Corvial/tools/pose-send
ship x86_64-w64-mingw32-objcopy "$windows_tools_build/pose_send/pose-send.exe" \
    Corvial/tools/pose-send.exe
install -m 0755 examples/send_poses.py "$stage/plugins/Corvial/tools/"
install -m 0644 examples/flightgear/pose.xml "$stage/plugins/Corvial/tools/"

# The pages: Corvial/README.md is the user's first page (docs/start.md), its links into the
# repository led to the copies the zip holds (release/ship-readme.py) and its download names
# given the version; beside it the whole manual of pose-send, which links only within itself;
# Halvex/README.md points to Corvial's.
install -m 0644 docs/pose-send.md "$stage/plugins/Corvial/pose-send.md"
install -m 0644 release/Halvex-README.md "$stage/plugins/Halvex/README.md"
python3 release/ship-readme.py docs/start.md "$stage/plugins" Corvial
sed -i "s/XPlanePoseLink-<version>/$name/g" "$stage/plugins/Corvial/README.md"
chmod 0644 "$stage/plugins/Corvial/README.md"

# The notices of what each folder's binaries have linked in. Whether a library is in is read
# from the binaries' debug files: its functions in the symbol table, or its headers among the
# sources of the line tables (header-only code is inlined).
links_in() {
    local pattern=$1
    shift
    for debug in "$@"; do
        local objdump=objdump
        [[ $debug == */win_x64/* || $debug == *.exe.debug ]] && objdump=x86_64-w64-mingw32-objdump
        # grep reads to the end: stopping at the first match would fail the pipe.
        if { "$objdump" -t -C "$debug" && "$objdump" --dwarf=rawline "$debug"; } 2>/dev/null |
            grep -E "$pattern" >/dev/null; then
            return 0
        fi
    done
    return 1
}
notices() {
    local folder=$1
    shift
    {
        echo "Third-party software in the files of this folder"
        echo "================================================"
        for notice in "$@"; do
            echo
            cat "release/notices/$notice.txt"
        done
    } >"$stage/plugins/$folder/THIRD-PARTY-NOTICES.txt"
    chmod 0644 "$stage/plugins/$folder/THIRD-PARTY-NOTICES.txt"
}
notices Halvex gcc-runtime mingw-w64
corvial_notices=(gcc-runtime mingw-w64)
corvial_debug=("$stage"/debug/Corvial/*_x64/Corvial.xpl.debug)
pose_send_debug=("$stage"/debug/Corvial/tools/pose-send{,.exe}.debug)
links_in fast_float "${corvial_debug[@]}" "${pose_send_debug[@]}" && corvial_notices+=(fast_float)
links_in 'CLI::|include/CLI' "${pose_send_debug[@]}" && corvial_notices+=(cli11)
links_in 'fmt::|include/fmt' "${pose_send_debug[@]}" && corvial_notices+=(fmt)
links_in 'pugi::|pugixml' "${pose_send_debug[@]}" && corvial_notices+=(pugixml)
links_in GeographicLib "${pose_send_debug[@]}" && corvial_notices+=(geographiclib)
links_in pose_egm96_gtx "${pose_send_debug[@]}" && corvial_notices+=(egm96)
links_in 'unzOpen' "${pose_send_debug[@]}" && corvial_notices+=(minizip)
links_in 'inflateInit' "${pose_send_debug[@]}" && corvial_notices+=(zlib)
links_in 'nlohmann' "${pose_send_debug[@]}" && corvial_notices+=(nlohmann-json)
notices Corvial "${corvial_notices[@]}"
echo "release: notices in Corvial/ for ${corvial_notices[*]}"

cmake -DSTAGE="$stage/plugins" -DDEBUG_STAGE="$stage/debug" \
    -P release/CheckShippedFiles.cmake

# --- Zips and checksums ----------------------------------------------------------------------
# Fixed times and order, so that the same sources give the same zip.
epoch=$(git log -1 --format=%ct 2>/dev/null || echo 0)
make_zip() {
    local folder=$1 zip=$2
    rm -f "$zip"
    find "$folder" -exec touch -h -d "@$epoch" {} +
    (cd "$folder" && find Halvex Corvial -print | LC_ALL=C sort | zip -q -X -D -@ "$zip")
}
make_zip "$stage/plugins" "$out/$name.zip"
make_zip "$stage/debug" "$out/$name-debug.zip"
# One checksum file a zip, so that each checks beside its zip alone.
for zip in "$name" "$name-debug"; do
    (cd "$out" && sha256sum "$zip.zip" >"$zip.sha256")
done
rm -rf "$stage"
echo "release: $out/$name.zip, $out/$name-debug.zip and a .sha256 for each"
