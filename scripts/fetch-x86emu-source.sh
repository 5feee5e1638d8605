#!/usr/bin/env bash
# Fetches the source of Debian's libx86emu (the version this machine's
# package list offers) into DEST, through apt-get with a sources list of
# its own kept in APT_DIR: the machine's apt configuration is not touched.
#
#   scripts/fetch-x86emu-source.sh APT_DIR DEST
set -euo pipefail

mkdir -p "$1" "$2"
apt_dir="$(cd "$1" && pwd)"
dest="$(cd "$2" && pwd)"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"

# The same archive and release as the machine's own binary packages.
. /etc/os-release
codename="${VERSION_CODENAME:-bookworm}"
uri=""
for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    while read -r key value; do
        case "$key" in
            URIs:) [ -z "$uri" ] && case "$value" in *debian-security*) ;; *) uri="${value%% *}" ;; esac ;;
        esac
    done <"$list"
done
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri="$(awk -v release="$codename" '$1 == "deb" && $3 == release { print $2; exit }' /etc/apt/sources.list)"
fi
if [ -z "$uri" ]; then
    echo "fetch-x86emu-source: no Debian archive named in /etc/apt/sources.list(.d)" >&2
    exit 1
fi
echo "deb-src $uri $codename main" >"$apt_dir/sources.list"
options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
         -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
         -o "APT::Sandbox::User=root")
apt-get "${options[@]}" update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }
# Only the upstream tarball: lectern needs the library's code, not its
# Debian packaging.
(cd "$apt_dir/download" && rm -f libx86emu_* && apt-get "${options[@]}" source --tar-only libx86emu)
tarball="$(ls "$apt_dir"/download/libx86emu_*.orig.tar.* | head -n 1)"
rm -rf "$dest"
mkdir -p "$dest"
tar -xf "$tarball" -C "$dest" --strip-components=1
test -f "$dest/include/x86emu.h"
