#!/bin/bash
# Puts cpp-httplib's header-only form (httplib.h, the server of pose-send's page) in DEST/include,
# from Debian's source package with Debian's patches applied: the binary package splits the
# header and a shared library, which neither the released program (static) nor the Windows
# build can use.
#
#   release/cpp-httplib.sh DEST
set -euo pipefail
dest=${1:?usage: release/cpp-httplib.sh DEST}
[[ -f $dest/include/httplib.h ]] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A source list of its own, so that the system's apt configuration is left as it is.
mkdir -p "$work/lists/partial"
. /etc/os-release
echo "deb-src http://deb.debian.org/debian ${VERSION_CODENAME:-bookworm} main" >"$work/src.list"
apt_options=(-o "Dir::Etc::SourceList=$work/src.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$work/lists")
apt-get "${apt_options[@]}" update -qq >/dev/null
(cd "$work" && apt-get "${apt_options[@]}" source --download-only -qq cpp-httplib >/dev/null 2>&1)
tar -C "$work" -xf "$work"/cpp-httplib_*.orig.tar.*
tar -C "$work" -xf "$work"/cpp-httplib_*.debian.tar.*
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name '*httplib*' | head -n 1)
if [[ -f $work/debian/patches/series ]]; then
    while read -r patch; do
        [[ -z $patch || $patch == \#* ]] && continue
        patch -s -d "$source_dir" -p1 <"$work/debian/patches/$patch"
    done <"$work/debian/patches/series"
fi
mkdir -p "$dest/include"
cp "$source_dir/httplib.h" "$dest/include/httplib.h"
