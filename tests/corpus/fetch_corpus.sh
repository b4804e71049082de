#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Downloads the real web source files that the corpus differential colours: Debian packages of
# web software, at the versions of Debian 12 ("bookworm") on every release, so that the same
# files are coloured on Debian 12 and 13 and the reproductions' offsets name the same bytes.
# apt downloads them through a configuration of its own for bookworm (its own sources list,
# package lists and keyring, the machine's apt configuration left alone), so apt checks them
# against bookworm's signed archive index; dpkg-deb unpacks them, once, into
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/corpus/PACKAGE/
# beside the engine's source. Prints the corpus folder; a second call downloads nothing.
# Exits 77 (the tests skip) where apt cannot download the packages.
set -euo pipefail
packages=(wordpress adminer tt-rss php-tcpdf dokuwiki phpmyadmin roundcube-core libjs-bootstrap
          libjs-bootstrap4 libjs-jquery-ui docbook-xsl adwaita-icon-theme libjs-jquery-mobile)
# Debian's archive keyring holds bookworm's keys on Debian 12 and 13 alike.
keyring=${QUARN_CORPUS_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}
cache=${QUARN_ENGINE_CACHE:-${HOME:-/root}/.cache/quarn}
dest="$cache/corpus"
list=$(printf '%s\n' bookworm "${packages[@]}")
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
if [ ! -r "$keyring" ]; then
    echo "fetch_corpus: no Debian archive keyring at $keyring (package debian-archive-keyring)" >&2
    exit 77
fi
rm -rf "$dest"
mkdir -p "$dest/debs"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/parts" "$tmp/preferences.d" "$tmp/lists/partial" "$tmp/cache/archives/partial"
# A Debian 12 machine's suites: its point releases and security updates.
cat > "$tmp/sources.list" <<LIST
deb [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
LIST
: > "$tmp/preferences"
opts=(-o Dir::Etc::SourceList="$tmp/sources.list" -o Dir::Etc::SourceParts="$tmp/parts"
      -o Dir::Etc::Preferences="$tmp/preferences" -o Dir::Etc::PreferencesParts="$tmp/preferences.d"
      -o Dir::State::Lists="$tmp/lists" -o Dir::Cache="$tmp/cache"
      -o APT::Default-Release= -o APT::Sandbox::User=root -o Debug::NoLocking=true)
# apt refuses an index it cannot verify: the download below then finds no packages.
apt-get "${opts[@]}" update -qq >&2 || true
if ! (cd "$dest/debs" && apt-get "${opts[@]}" download -qq "${packages[@]}" >&2); then
    echo "fetch_corpus: apt could not download the corpus packages from bookworm" >&2
    rm -rf "$dest"
    exit 77
fi
for deb in "$dest"/debs/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    echo "fetch_corpus: $name $(dpkg-deb -f "$deb" Version)" >&2
    dpkg-deb -x "$deb" "$dest/$name"
done
rm -rf "$dest/debs"
echo "$list" > "$dest/complete"
echo "$dest"
