#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine's patches as a git branch of the unpacked source, one commit per patch (see
# engine/README.md):
#   patch-queue.sh import DIR   unpacks the source (as fetch.sh downloads it) into DIR, commits it
#                               as Debian ships it (tag "debian") and applies patches/series on top,
#                               a commit per patch (tag "reference" where the series marks it)
#   patch-queue.sh export DIR   writes DIR's commits after "debian" back into patches/, one file
#                               per commit (git format-patch), and patches/series in their order
#   patch-queue.sh export DIR NAME
#                               writes only the commit of patch NAME: a variant of a patch for
#                               another source version, from an import of that version (the
#                               series itself is exported from the oldest source's)
# A commit's patch file is named by its "Gbp-Pq: Name" trailer, which import adds and export
# leaves out of the file. A series line with "$upstream" names a patch with a variant for each
# source version: DIR holds the one of its version, and export leaves the others as they are.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
patches="$here/patches"
marker='# reference:'
usage() { echo "usage: $0 import DIR | export DIR [NAME]" >&2; exit 2; }
[ $# -eq 2 ] || { [ $# -eq 3 ] && [ "$1" = export ]; } || usage
dir=$2
only=${3:-}

case $1 in
import)
    [ ! -e "$dir" ] || { echo "$dir exists already" >&2; exit 1; }
    # fetch.sh downloads the source once; its folder names the version.
    src=$("$here/fetch.sh")
    version=$(basename "$(dirname "$src")")
    version=${version#qscintilla2-}
    upstream=${version%%+*}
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
            name=${line//\$upstream/$upstream}
            # git am takes a patch only where every context line matches; the source of
            # another release may differ in one, as patch (fetch.sh) allows.
            if ! git am -q "$patches/$name" 2>/dev/null; then
                patch -p1 --forward --no-backup-if-mismatch --quiet < "$patches/$name"
                git add -A
                GIT_EDITOR=true git am -q --continue
            fi
            git log -1 --format=%B | git interpret-trailers --trailer "Gbp-Pq: Name $name" |
                git commit -q --amend -F -
            ;;
        esac
    done < "$patches/series"
    git tag -l reference | grep -q . || { echo "patches/series has no \"$marker\" line" >&2; exit 1; }
    git log --oneline debian..HEAD
    ;;
export)
    cd "$dir"
    # The version DIR was imported from names its variants.
    version=$(git log -1 --format=%s refs/tags/debian -- | sed -n 's/^qscintilla2 \([^ ]*\) as Debian ships it$/\1/p')
    [ -n "$version" ] || { echo "$dir: its \"debian\" commit names no version" >&2; exit 1; }
    upstream=${version%%+*}
    if [ -n "$only" ]; then
        for commit in $(git rev-list debian..HEAD); do
            name=$(git log -1 --format='%(trailers:key=Gbp-Pq,valueonly)' "$commit" | sed -n 's/^Name //p')
            if [ "$name" = "$only" ]; then
                git format-patch -1 --stdout --keep-subject --no-signature --zero-commit "$commit" |
                    grep -v '^Gbp-Pq: Name ' > "$patches/$name"
                echo "exported $name into $patches"
                exit 0
            fi
        done
        echo "$dir has no commit named $only" >&2
        exit 1
    fi
    reference=$(git rev-parse reference)
    # A rebase leaves tags on the commits it replaced.
    if ! git merge-base --is-ancestor "$reference" HEAD || [ "$reference" = "$(git rev-parse HEAD)" ]; then
        echo "the tag \"reference\" is not on the branch before its tip: set it on the last commit" \
             "before the long-line work (git tag -f reference <commit>)" >&2
        exit 1
    fi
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
        # The series keeps a variant's line as it was.
        line=$name
        while IFS= read -r old; do
            case $old in
            *'$upstream'*) [ "${old//\$upstream/$upstream}" != "$name" ] || line=$old ;;
            esac
        done < "$patches/series"
        echo "$line" >> "$new/series"
    done
    # The patches of the old series go (this version's variants among them), the new ones come.
    while IFS= read -r old; do
        case $old in
        ''|'#'*) ;;
        *) rm -f "$patches/${old//\$upstream/$upstream}" ;;
        esac
    done < "$patches/series"
    cp "$new"/* "$patches/"
    echo "exported $(grep -c '^[^#]' "$patches/series") patches into $patches"
    ;;
*) usage ;;
esac
