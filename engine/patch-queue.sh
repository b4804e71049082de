#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine's patches as a git branch of the unpacked source, one commit per patch (see
# engine/README.md):
#   patch-queue.sh import DIR   unpacks the source (as fetch.sh downloads it) into DIR, commits it
#                               as Debian ships it (tag "debian") and applies patches/series on top,
#                               a commit per patch (tag "reference" where the series marks it)
#   patch-queue.sh export DIR   writes DIR's commits after "debian" back into patches/, one file
#                               per commit (git format-patch), and patches/series in their order
# A commit's patch file is named by its "Gbp-Pq: Name" trailer, which import adds and export
# leaves out of the file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
patches="$here/patches"
marker='# reference:'
usage() { echo "usage: $0 import|export DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
dir=$2

case $1 in
import)
    [ ! -e "$dir" ] || { echo "$dir exists already" >&2; exit 1; }
    # fetch.sh downloads the source once; its folder names the version.
    src=$("$here/fetch.sh")
    version=$(basename "$(dirname "$src")")
    version=${version#qscintilla2-}
    cache=$(dirname "$(dirname "$src")")
    dpkg-source -x "$cache/download-$version"/qscintilla2_*.dsc "$dir" >&2
    cd "$dir"
    git init -q
    git add -A
    git commit -q -m "qscintilla2 $version as Debian ships it"
    git tag debian
    while IFS= read -r line; do
        case $line in
        "$marker"*) git tag reference ;;
        ''|'#'*) ;;
        *)
            git am -q "$patches/$line"
            git log -1 --format=%B | git interpret-trailers --trailer "Gbp-Pq: Name $line" |
                git commit -q --amend -F -
            ;;
        esac
    done < "$patches/series"
    git tag -l reference | grep -q . || { echo "patches/series has no \"$marker\" line" >&2; exit 1; }
    git log --oneline debian..HEAD
    ;;
export)
    cd "$dir"
    reference=$(git rev-parse reference)
    new=$(mktemp -d)
    trap 'rm -rf "$new"' EXIT
    # The header of the series stays as it is: every comment line before the first patch.
    sed '/^[^#]/,$d' "$patches/series" | grep -v "^$marker" > "$new/series"
    for commit in $(git rev-list --reverse debian..HEAD); do
        name=$(git log -1 --format='%(trailers:key=Gbp-Pq,valueonly)' "$commit" | sed -n 's/^Name //p')
        [ -n "$name" ] || { echo "commit $commit has no \"Gbp-Pq: Name\" trailer" >&2; exit 1; }
        if [ "$(git rev-parse "$commit^")" = "$reference" ]; then
            grep "^$marker" "$patches/series" >> "$new/series" ||
                echo "$marker the engine up to here is what tests compare the patches below with" >> "$new/series"
        fi
        git format-patch -1 --stdout --keep-subject --no-signature --zero-commit "$commit" |
            grep -v '^Gbp-Pq: Name ' > "$new/$name"
        echo "$name" >> "$new/series"
    done
    rm -f "$patches"/*.patch
    cp "$new"/* "$patches/"
    echo "exported $(grep -c '^[^#]' "$patches/series") patches into $patches"
    ;;
*) usage ;;
esac
