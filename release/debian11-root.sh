#!/usr/bin/env bash
# Makes (once) the Debian 11 root that the released Linux plug-ins are built and load-checked
# in: its C library, 2.31, is the oldest one they are for, and a file linked against it loads
# with every later one. GCC 10.2 and CMake 3.18 come with it, and proj-data 7.2.1 with the
# EGM96 grid that pose-send is built with; fast_float, which Debian 11 does not have, is
# installed into it from this machine's own (header-only) package.
#
#   release/debian11-root.sh ROOT
#
# ROOT is kept between runs; it is made afresh when the package list below changes. Needs root
# (debootstrap, chroot) and Debian's package mirror.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 ROOT" >&2
    exit 2
fi
root=$1
packages=g++,cmake,ninja-build,binutils,proj-data
stamp="$root/.made-for"
wanted="bullseye minbase $packages libfast-float-dev hosts"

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

# fast_float is header-only: the package built for Debian 12 installs as it is.
download=$(mktemp -d)
chown _apt "$download" 2>/dev/null || true # apt fetches as its own user
trap 'rm -rf "$download"' EXIT
if ! (cd "$download" && apt-get download -qq libfast-float-dev 2>/dev/null); then
    apt-get update -qq
    (cd "$download" && apt-get download -qq libfast-float-dev)
fi
cp "$download"/libfast-float-dev_*.deb "$root/tmp/"
chroot "$root" sh -c 'dpkg -i /tmp/libfast-float-dev_*.deb >/dev/null &&
    rm /tmp/libfast-float-dev_*.deb'
# debootstrap leaves out the hosts file that every installed system has.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
echo "$wanted" >"$stamp"
echo "release: Debian 11 root made in $(($(date +%s) - started)) s" >&2
