#!/usr/bin/env bash
# Makes (once) the Debian 11 root that the released Linux files are built and checked in: its C
# library, 2.31, is the oldest one they are for, and a file linked against it loads with every
# later one. GCC 10.2 and CMake 3.18 come with it, pose-send's pugixml, GeographicLib, minizip
# and zlib from Debian 11's own packages, linked in statically, nlohmann's JSON 3.9.1
# (header-only) for readsb traces, and proj-data 7.2.1 with the EGM96 grid that pose-send is
# built with. What Debian 11 lacks comes from this machine's Debian
# 12 packages, at the versions installed here, so that the root builds with the code this
# machine tests: fast_float and CLI11 (header-only, installed as they are) and {fmt}'s headers
# (its package also holds a library for a newer C library, so only the headers are unpacked).
# Name lookup goes through an NSS module, as on most installed systems: `hosts: files
# myhostname`, which resolves localhost and every name under it.
#
#   release/debian11-root.sh ROOT
#
# ROOT is kept between runs; it is made afresh when the package list below or one of those
# versions changes. Needs root (debootstrap, chroot) and Debian's package mirror.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 ROOT" >&2
    exit 2
fi
root=$1
packages=g++,cmake,ninja-build,binutils,proj-data,libpugixml-dev,libgeographic-dev,libminizip-dev,zlib1g-dev,nlohmann-json3-dev,libnss-myhostname
installed_here=(libfast-float-dev libcli11-dev)
headers_here=libfmt-dev
taken=()
for package in "${installed_here[@]}" "$headers_here"; do
    if ! version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) || [ -z "$version" ]; then
        echo "$0: $package is not installed on this machine" >&2
        exit 1
    fi
    taken+=("$package=$version")
done
stamp="$root/.made-for"
wanted="bullseye minbase $packages ${taken[*]} hosts nsswitch"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0: making the Debian 11 root needs root (debootstrap and chroot)" >&2
    exit 1
fi
rm -rf "$root"
mkdir -p "$root"
started=$(date +%s)
echo "release: making the Debian 11 root in $root (about a minute, once)" >&2
if ! debootstrap --variant=minbase --include="$packages" bullseye "$root" >"$root.log" 2>&1; then
    echo "$0: debootstrap failed; see $root.log" >&2
    exit 1
fi

# The Debian 12 packages, at the versions installed here.
download=$(mktemp -d)
chown _apt "$download" 2>/dev/null || true # apt fetches as its own user
trap 'rm -rf "$download"' EXIT
if ! (cd "$download" && apt-get download -qq "${taken[@]}" 2>/dev/null); then
    apt-get update -qq
    (cd "$download" && apt-get download -qq "${taken[@]}")
fi
for package in "${installed_here[@]}"; do
    cp "$download/${package}"_*.deb "$root/tmp/"
done
chroot "$root" sh -c 'dpkg -i /tmp/*.deb >/dev/null && rm /tmp/*.deb'
dpkg -x "$download/${headers_here}"_*.deb "$download/unpacked"
mkdir -p "$root/usr/local/include"
cp -a "$download/unpacked/usr/include/fmt" "$root/usr/local/include/"
# debootstrap leaves out the hosts file that every installed system has.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# Names not in the hosts file go to the NSS module (libnss_myhostname.so.2).
touch "$root/etc/nsswitch.conf"
sed -i -e '/^hosts:/d' "$root/etc/nsswitch.conf"
echo 'hosts:          files myhostname' >>"$root/etc/nsswitch.conf"
echo "$wanted" >"$stamp"
echo "release: Debian 11 root made in $(($(date +%s) - started)) s" >&2
