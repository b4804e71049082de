#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure-time check of the engine's patches (engine/PatchList.cmake) passes on the series
# as it stands, and refuses copies of it with an unlisted patch added, with a listed patch
# missing, with a variant of a patch missing for one of the source versions fetch.sh knows,
# without the reference marker, with a patch whose header lacks a field, and with a patch after
# the marker that changes the Qt layer. fetch.sh itself refuses a Debian release it knows no
# source version for, naming those it knows.
set -euo pipefail
engine=$1
check() { cmake -DPATCH_DIR="$1" -P "$engine/PatchList.cmake"; }
check "$engine/patches"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fresh() {
    rm -rf "$scratch/patches"
    mkdir "$scratch/patches"
    cp "$engine/fetch.sh" "$scratch/"
    cp "$engine/patches"/* "$scratch/patches/"
}
refuse() {
    if check "$scratch/patches" 2>/dev/null; then
        echo "$1 was let through"
        exit 1
    fi
    fresh
}
fresh
: > "$scratch/patches/unlisted.patch"
refuse "an unlisted patch"
rm "$scratch/patches/$(grep -m1 '^[^#]' "$scratch/patches/series")"
refuse "a listed patch that is missing"
variants=("$scratch/patches"/*-[0-9]*.[0-9]*.patch)
if [ ! -f "${variants[0]}" ]; then
    echo "no per-version variant of a patch found"
    exit 1
fi
rm "${variants[-1]}"
refuse "a missing variant for one source version"
sed -i '/^# reference:/d' "$scratch/patches/series"
refuse "a series without the reference marker"
first=$(grep -m1 '^[^#]' "$scratch/patches/series")
sed -i '/^Forwarded:/d' "$scratch/patches/$first"
refuse "a patch without a Forwarded field"
last=$(grep '^[^#]' "$scratch/patches/series" | tail -n1)
printf -- '--- a/src/ScintillaQt.cpp\n+++ b/src/ScintillaQt.cpp\n' >> "$scratch/patches/$last"
refuse "a patch after the marker that changes the Qt layer"

printf 'ID=debian\nVERSION_ID="11"\n' > "$scratch/os-release"
if QUARN_OS_RELEASE="$scratch/os-release" QUARN_ENGINE_CACHE="$scratch/cache" \
        "$engine/fetch.sh" > /dev/null 2> "$scratch/err"; then
    echo "fetch.sh took an unknown Debian release"
    exit 1
fi
for known in 2.13.3+dfsg-3 2.14.1+dfsg-1 "'11'"; do
    grep -qF -- "$known" "$scratch/err" || { echo "fetch.sh's refusal does not name $known:"; cat "$scratch/err"; exit 1; }
done
[ ! -e "$scratch/cache" ] || { echo "fetch.sh wrote to the cache for an unknown release"; exit 1; }
echo "series and patches agree; an unknown release is refused"
