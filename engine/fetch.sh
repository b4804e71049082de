#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fetches Debian's qscintilla2 source package (the version of the machine's Debian release) with
# apt's own source download, so apt verifies it against the signed archive index, unpacks it with
# dpkg-source (Debian's own patches applied) and applies our patches in the order of
# patches/series. The result is cached:
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/qscintilla2-VERSION/src
# beside the Scintilla core as Debian ships it, without our patches, which tests compare the
# patched engine with:
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/qscintilla2-VERSION/unpatched
# and the engine as it is at the "# reference:" line of patches/series (before the long-line
# work), which tests compare the patches after that line with:
#   $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/qscintilla2-VERSION/reference
# and a second call fetches and unpacks nothing. Prints the unpacked source folder. A changed patch
# unpacks the source again and replaces only the files that differ.
#
# The machine's apt configuration is left alone: when it has no source entries, a private
# configuration derived from its binary entries (same archives, same keyrings) serves this one
# download and is thrown away.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# The source version of the machine's own Debian release, so that apt finds it in the archive
# the machine uses. Where the two sources differ in lines a patch changes, that patch has a
# variant for each, named after the upstream version: the series names it with "$upstream".
# QUARN_OS_RELEASE names another os-release file (the tests use it).
release=$(. "${QUARN_OS_RELEASE:-/etc/os-release}" 2>/dev/null && echo "${VERSION_ID:-}")
case "$release" in
    12) version=2.13.3+dfsg-3 ;;
    13) version=2.14.1+dfsg-1 ;;
    *)
        echo "engine/fetch.sh: no qscintilla2 source version is known for Debian release" \
             "'${release:-unknown}'; known are 2.13.3+dfsg-3 (Debian 12) and" \
             "2.14.1+dfsg-1 (Debian 13)" >&2
        exit 1
        ;;
esac
upstream=${version%%+*}

series="$here/patches/series"
reference_marker='# reference:'
# The series: a patch a line in the order they apply, "#" lines are comments, and the marker
# line stands where "reference" is taken.
patches=()
reference_at=-1
while IFS= read -r line; do
    case $line in
    "$reference_marker"*) reference_at=${#patches[@]} ;;
    ''|'#'*) ;;
    *) patches+=("$here/patches/${line//\$upstream/$upstream}") ;;
    esac
done < "$series"
if [ "$reference_at" -lt 0 ]; then
    echo "engine/patches/series has no \"$reference_marker\" line" >&2
    exit 1
fi
cache=${QUARN_ENGINE_CACHE:-${HOME:-/root}/.cache/quarn}
# This script and the series are part of the hash: a change in what it unpacks unpacks again.
patch_hash=$(cat "$series" "${patches[@]}" "$here/fetch.sh" | sha256sum)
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
    # apt has checked every file of the download against the signed archive index, which is the
    # check that counts. dpkg-source would check the .dsc's signature again, with the uploader's
    # own key, which no keyring here holds: it could only warn "No public key" about a download
    # already proven. It is told not to check; what it would also check, the files against the
    # .dsc's checksums, is checked here, so that a cached file changed since the download fails.
    (cd "$download" && sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1  \2/p' \
        "$dsc" | sha256sum --check --quiet --strict -) >&2
    dpkg-source --no-check -x "$dsc" "$new/src" >&2
    cp -r "$new/src/scintilla" "$new/unpatched"
    for i in "${!patches[@]}"; do
        [ "$i" -ne "$reference_at" ] || cp -r "$new/src/scintilla" "$new/reference"
        patch -d "$new/src" -p1 --quiet --forward --no-backup-if-mismatch < "${patches[$i]}" >&2
    done
    [ "$reference_at" -lt "${#patches[@]}" ] || cp -r "$new/src/scintilla" "$new/reference"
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
