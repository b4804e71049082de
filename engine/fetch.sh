#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fetches Debian's qscintilla2 source package (the version of Debian 12's binary package) with
# apt's own source download, so apt verifies it against the signed archive index, unpacks it with
# dpkg-source (Debian's own patches applied) and applies our patches in order. The result is cached:
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/qscintilla2-VERSION/src
# beside the Scintilla core as Debian ships it, without our patches, which tests compare the
# patched engine with:
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/qscintilla2-VERSION/unpatched
# and the engine with the patches before the long-line one (qscintilla-longlines.patch), which
# tests compare that patch and the ones after it with:
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/qscintilla2-VERSION/reference
# and a second call fetches and unpacks nothing. Prints the unpacked source folder. A changed patch
# unpacks the source again and replaces only the files that differ.
#
# The machine's apt configuration is left alone: when it has no source entries, a private
# configuration derived from its binary entries (same archives, same keyrings) serves this one
# download and is thrown away.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
version=2.13.3+dfsg-3
patches=("$here/qscintilla-accessibility.patch" "$here/qscintilla-lexers.patch"
         "$here/qscintilla-speed.patch" "$here/qscintilla-caret.patch"
         "$here/qscintilla-longlines.patch" "$here/qscintilla-relex-exact.patch")
cache=${QUARN_ENGINE_CACHE:-${HOME:-/root}/.cache/quarn}
# This script is part of the hash: a change in what it unpacks unpacks again.
patch_hash=$(cat "${patches[@]}" "$here/fetch.sh" | sha256sum)
dest="$cache/qscintilla2-$version"
if [ "$(cat "$dest/patched" 2>/dev/null)" = "$patch_hash" ]; then
    echo "$dest/src"
    exit 0
fi
mkdir -p "$cache"
# One fetch at a time (the normal and the sanitizer build may configure together).
exec 9> "$cache/lock"
flock 9

download="$cache/download-$version"
if [ ! -f "$download/complete" ]; then
    rm -rf "$download"
    mkdir -p "$download"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/parts" "$tmp/lists/partial" "$tmp/cache/archives/partial"
    : > "$tmp/sources.list"
    # One-line entries: "deb [options] URI suite components" becomes "deb-src ...".
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$tmp/sources.list"
    done
    # deb822 entries: the same stanzas with their type changed to deb-src.
    n=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        sed 's/^Types:.*/Types: deb-src/I' "$f" > "$tmp/parts/$n.sources"
    done
    apt_opts=(-o Dir::Etc::SourceList="$tmp/sources.list" -o Dir::Etc::SourceParts="$tmp/parts"
              -o Dir::State::Lists="$tmp/lists" -o Dir::Cache="$tmp/cache"
              -o APT::Sandbox::User=root -o Debug::NoLocking=true)
    # An archive without sources only warns here; the download below fails if ours is missing.
    apt-get "${apt_opts[@]}" update -qq >&2 || true
    (cd "$download" && apt-get "${apt_opts[@]}" source --download-only -qq "qscintilla2=$version" >&2)
    touch "$download/complete"
fi

if [ "$(cat "$dest/patched" 2>/dev/null)" != "$patch_hash" ]; then
    new="$dest.new"
    rm -rf "$new"
    mkdir -p "$new" "$dest/src" "$dest/unpatched" "$dest/reference"
    dsc=$(ls "$download"/qscintilla2_*.dsc)
    dpkg-source -x "$dsc" "$new/src" >&2
    cp -r "$new/src/scintilla" "$new/unpatched"
    for p in "${patches[@]}"; do
        [ "$(basename "$p")" != qscintilla-longlines.patch ] || cp -r "$new/src/scintilla" "$new/reference"
        patch -d "$new/src" -p1 --quiet --forward < "$p" >&2
    done
    if [ ! -d "$new/reference" ]; then
        echo "fetch.sh: qscintilla-longlines.patch is not in the list; no reference engine" >&2
        exit 1
    fi
    # Only files that differ are replaced: the others keep their times, so that a build
    # compiles again only what a new patch changed.
    for tree in src unpatched reference; do
        (cd "$new/$tree" && find . -type f) | while IFS= read -r f; do
            if ! cmp -s "$new/$tree/$f" "$dest/$tree/$f"; then
                mkdir -p "$(dirname "$dest/$tree/$f")"
                cp "$new/$tree/$f" "$dest/$tree/$f"
            fi
        done
    done
    rm -rf "$new"
    echo "$patch_hash" > "$dest/patched"
fi
echo "$dest/src"
