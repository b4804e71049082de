#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure-time check of the engine's patches (engine/PatchList.cmake) passes on ENGINE_DIR
# as it stands, and refuses a copy of it with an unlisted patch added, and one with a listed
# patch missing.
set -euo pipefail
engine=$1
cmake -DENGINE_DIR="$engine" -P "$engine/PatchList.cmake"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$engine/fetch.sh" "$scratch/"
for patch in "$engine"/*.patch; do : > "$scratch/$(basename "$patch")"; done
: > "$scratch/unlisted.patch"
if cmake -DENGINE_DIR="$scratch" -P "$engine/PatchList.cmake" 2>/dev/null; then
    echo "an unlisted patch was let through"
    exit 1
fi
rm "$scratch/unlisted.patch"
rm "$(ls "$scratch"/*.patch | head -n1)"
if cmake -DENGINE_DIR="$scratch" -P "$engine/PatchList.cmake" 2>/dev/null; then
    echo "a listed patch that is missing was let through"
    exit 1
fi
echo "patch list and patches agree"
