#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure-time check of the engine's patches (engine/PatchList.cmake) passes on the patch
# folder as it stands, and refuses copies of it with an unlisted patch added, with a listed
# patch missing, without the reference marker, with a patch whose header lacks a field, and with
# a patch after the marker that changes the Qt layer.
set -euo pipefail
engine=$1
check() { cmake -DPATCH_DIR="$1" -P "$engine/PatchList.cmake"; }
check "$engine/patches"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
refuse() {
    if check "$scratch" 2>/dev/null; then
        echo "$1 was let through"
        exit 1
    fi
    rm -rf "$scratch"/*
    cp "$engine/patches"/* "$scratch/"
}
cp "$engine/patches"/* "$scratch/"
: > "$scratch/unlisted.patch"
refuse "an unlisted patch"
rm "$scratch/$(grep -m1 '^[^#]' "$scratch/series")"
refuse "a listed patch that is missing"
sed -i '/^# reference:/d' "$scratch/series"
refuse "a series without the reference marker"
first=$(grep -m1 '^[^#]' "$scratch/series")
sed -i '/^Forwarded:/d' "$scratch/$first"
refuse "a patch without a Forwarded field"
last=$(grep '^[^#]' "$scratch/series" | tail -n1)
printf -- '--- a/src/ScintillaQt.cpp\n+++ b/src/ScintillaQt.cpp\n' >> "$scratch/$last"
refuse "a patch after the marker that changes the Qt layer"
echo "series and patches agree"
