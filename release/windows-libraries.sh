#!/usr/bin/env bash
# Makes (once) the libraries that the Windows pose-send.exe links in, cross-built static with
# the project's MinGW-w64 toolchain file into PREFIX (include/, lib/). Debian has no MinGW
# builds of most of them (zlib's it has: mingw_packages below), so each is built from Debian's
# own source package, of the version installed
# on this machine for the Linux build. The header-only libraries are copied from this machine's
# packages into PREFIX/include, so that the cross build takes them without the build machine's
# other system headers.
#
#   release/windows-libraries.sh PREFIX
#
# PREFIX is kept between runs: a library is built again only when its version or its build
# options below change. The sources come through an apt configuration of its own, kept in
# PREFIX.apt, that lists Debian's deb-src entry for this machine's suite; the machine's own apt
# sources are never read or changed. Needs dpkg-dev and Debian's package mirror the first time.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 PREFIX" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
toolchain=$(pwd)/cmake/mingw-w64-x86_64.cmake
jobs=${POSE_JOBS:-$(nproc 2>/dev/null || echo 2)}

# One line a library: the source package, the installed package whose version is built, the
# targets to build ("all" for every one), the build folders to install from, and the CMake
# options. Adding a library is adding its line.
libraries=(
    "pugixml|libpugixml-dev|all|.|-DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF"
    # Only the library: its tools, documentation and man pages are not needed.
    "geographiclib|libgeographiclib-dev|GeographicLib_STATIC|src include/GeographicLib cmake|-DBUILD_SHARED_LIBS=OFF -DBUILD_DOCUMENTATION=OFF -DBUILD_MANPAGES=OFF"
)
# Header-only: the installed package and its folders under /usr/include.
headers=(
    "libcli11-dev|CLI"
    "libfast-float-dev|fast_float"
    "libfmt-dev|fmt"
    "nlohmann-json3-dev|nlohmann"
)
# Debian's own MinGW-w64 builds, which the toolchain file finds where they are installed
# (/usr/x86_64-w64-mingw32): zlib, static, for readsb's gzip-compressed traces.
mingw_packages=(libz-mingw-w64-dev)

installed_version() {
    local version
    if ! version=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null) || [ -z "$version" ]; then
        echo "$0: package $1 is not installed; it gives the version to build" >&2
        exit 1
    fi
    echo "$version"
}

# The private apt configuration: the machine's own suite, as deb-src, and nothing else.
apt_dir="$prefix.apt"
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
apt_ready=false
prepare_apt() {
    $apt_ready && return 0
    local suite
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [ -z "$suite" ]; then
        echo "$0: /etc/os-release names no suite to fetch the sources from" >&2
        exit 1
    fi
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb-src http://deb.debian.org/debian $suite main" >"$apt_dir/sources.list.d/debian-src.list"
    chown -R _apt "$apt_dir" 2>/dev/null || true # apt fetches as its own user
    apt-get "${apt_options[@]}" update -qq
    apt_ready=true
}

for package in "${mingw_packages[@]}"; do
    installed_version "$package" >/dev/null
done

built=()
for entry in "${libraries[@]}"; do
    IFS='|' read -r package binary targets install_dirs options <<<"$entry"
    version=$(installed_version "$binary")
    stamp="$prefix/.made/$package"
    wanted="$version $targets $install_dirs $options $(sha256sum <"$toolchain" | cut -c1-16)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        continue
    fi
    started=$(date +%s)
    echo "release: building $package $version for Windows into $prefix" >&2
    prepare_apt
    work="$apt_dir/work/$package"
    rm -rf "$work"
    mkdir -p "$work"
    chown _apt "$work" 2>/dev/null || true
    if ! (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$version") \
        >"$work.log" 2>&1; then
        echo "$0: apt-get source $package=$version failed; see $work.log" >&2
        exit 1
    fi
    source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    # shellcheck disable=SC2086 # the options are words
    cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DCMAKE_INSTALL_PREFIX=$prefix" \
        $options >>"$work.log" 2>&1 || {
        echo "$0: configuring $package failed; see $work.log" >&2
        exit 1
    }
    target_options=()
    [ "$targets" = all ] || for target in $targets; do target_options+=(--target "$target"); done
    cmake --build "$work/build" -j "$jobs" "${target_options[@]}" >>"$work.log" 2>&1 || {
        echo "$0: building $package failed; see $work.log" >&2
        exit 1
    }
    for folder in $install_dirs; do
        cmake --install "$work/build/$folder" >>"$work.log" 2>&1 || {
            echo "$0: installing $package failed; see $work.log" >&2
            exit 1
        }
    done
    rm -rf "$work"
    mkdir -p "$(dirname "$stamp")"
    echo "$wanted" >"$stamp"
    built+=("$package $version")
    echo "release: $package $version built in $(($(date +%s) - started)) s" >&2
done

for entry in "${headers[@]}"; do
    IFS='|' read -r binary folders <<<"$entry"
    version=$(installed_version "$binary")
    stamp="$prefix/.made/$binary"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version $folders" ]; then
        continue
    fi
    mkdir -p "$prefix/include"
    for folder in $folders; do
        rm -rf "${prefix:?}/include/$folder"
        cp -r "/usr/include/$folder" "$prefix/include/"
    done
    mkdir -p "$(dirname "$stamp")"
    echo "$version $folders" >"$stamp"
done
