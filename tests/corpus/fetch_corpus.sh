#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Downloads the real web source files that the corpus differential colours: Debian packages of
# web software, fetched with apt's own download (so apt checks them against the signed archive
# index) and unpacked with dpkg-deb, once, into
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/corpus/PACKAGE/
# beside the engine's source. Prints the corpus folder; a second call downloads nothing.
# Exits 77 (the tests skip) where apt cannot download the packages.
set -euo pipefail
packages=(wordpress adminer tt-rss php-tcpdf dokuwiki phpmyadmin roundcube-core libjs-bootstrap
          libjs-bootstrap4 libjs-jquery-ui docbook-xsl adwaita-icon-theme libjs-jquery-mobile)
cache=${QUARN_ENGINE_CACHE:-${HOME:-/root}/.cache/quarn}
dest="$cache/corpus"
list=$(printf '%s\n' "${packages[@]}")
if [ "$(cat "$dest/complete" 2>/dev/null)" = "$list" ]; then
    echo "$dest"
    exit 0
fi
mkdir -p "$cache"
exec 9> "$cache/corpus.lock"
flock 9
if [ "$(cat "$dest/complete" 2>/dev/null)" = "$list" ]; then
    echo "$dest"
    exit 0
fi
rm -rf "$dest"
mkdir -p "$dest/debs"
# The machine's package lists first; where they lack a package (never updated), a private copy
# of them, updated from the same archives and keyrings, serves this download and is thrown away.
if ! (cd "$dest/debs" && apt-get download -qq "${packages[@]}" >&2); then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/lists/partial" "$tmp/cache/archives/partial"
    opts=(-o Dir::State::Lists="$tmp/lists" -o Dir::Cache="$tmp/cache" -o Debug::NoLocking=true)
    apt-get "${opts[@]}" update -qq >&2 || true
    if ! (cd "$dest/debs" && apt-get "${opts[@]}" download -qq "${packages[@]}" >&2); then
        echo "fetch_corpus: apt could not download the corpus packages" >&2
        exit 77
    fi
fi
for deb in "$dest"/debs/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    dpkg-deb -x "$deb" "$dest/$name"
done
rm -rf "$dest/debs"
echo "$list" > "$dest/complete"
echo "$dest"
