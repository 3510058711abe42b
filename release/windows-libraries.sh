#!/usr/bin/env bash
# Makes (once) the libraries that the Windows pose-send.exe links in, cross-built static with
# the project's MinGW-w64 toolchain file into PREFIX (include/, lib/). Debian has no MinGW
# builds of them, so each is built from Debian's own source package, of the version installed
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
# targets to build ("all" for every one; or compile_NAME, a function below that compiles it by
# hand), the build folders to install from, and the CMake options. Adding a library is adding
# its line.
libraries=(
    "pugixml|libpugixml-dev|all|.|-DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF"
    # Only the library: its tools, documentation and man pages are not needed.
    "geographiclib|libgeographiclib-dev|GeographicLib_STATIC|src include/GeographicLib cmake|-DBUILD_SHARED_LIBS=OFF -DBUILD_DOCUMENTATION=OFF -DBUILD_MANPAGES=OFF"
    # minizip's two files for reading a zip, compiled by hand: its own build is autotools. It
    # is built on zlib, which Debian does build for MinGW-w64 (libz-mingw-w64-dev).
    "minizip|libminizip-dev|compile_minizip"
)
# Header-only: the installed package and its folders under /usr/include.
headers=(
    "libcli11-dev|CLI"
    "libfast-float-dev|fast_float"
    "libfmt-dev|fmt"
    "nlohmann-json3-dev|nlohmann"
)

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
    # The suite, its updates and its security updates: the installed version may come from any.
    {
        echo "deb-src http://deb.debian.org/debian $suite main"
        echo "deb-src http://deb.debian.org/debian $suite-updates main"
        echo "deb-src http://deb.debian.org/debian-security $suite-security main"
    } >"$apt_dir/sources.list.d/debian-src.list"
    chown -R _apt "$apt_dir" 2>/dev/null || true # apt fetches as its own user
    apt-get "${apt_options[@]}" update -qq
    apt_ready=true
}

# compile_* SOURCE_DIR WORK: a library that is not built with CMake, compiled and installed into
# PREFIX by hand.
compile_minizip() {
    local source=$1 work=$2 objects=()
    mkdir -p "$prefix/include/minizip" "$prefix/lib" "$work/objects"
    cp "$source/ioapi.h" "$source/unzip.h" "$prefix/include/minizip/"
    for file in ioapi unzip; do
        x86_64-w64-mingw32-gcc-posix -O2 -c "$source/$file.c" -o "$work/objects/$file.o"
        objects+=("$work/objects/$file.o")
    done
    rm -f "$prefix/lib/libminizip.a"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libminizip.a" "${objects[@]}"
}

# build_with_cmake SOURCE_DIR WORK: the entry's CMake build, its targets installed from its
# folders into PREFIX.
build_with_cmake() {
    local source_dir=$1 work=$2
    # shellcheck disable=SC2086 # the options are words
    cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DCMAKE_INSTALL_PREFIX=$prefix" \
        $options >>"$work.log" 2>&1 || {
        echo "$0: configuring $package failed; see $work.log" >&2
        exit 1
    }
    local target_options=()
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
}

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
    if [[ $targets == compile_* ]]; then
        "$targets" "$source_dir" "$work" >>"$work.log" 2>&1 || {
            echo "$0: building $package failed; see $work.log" >&2
            exit 1
        }
    else
        build_with_cmake "$source_dir" "$work"
    fi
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
# cpp-httplib, the page's server: its header-only form, made from Debian's source package.
"$(dirname "$0")/cpp-httplib.sh" "$prefix"
