#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure-time check of the engine's patches (engine/PatchList.cmake) passes on ENGINE_DIR
# as it stands, and refuses a copy of it with an unlisted patch added, one with a listed patch
# missing, and one where a per-release variant is missing for one of the releases fetch.sh knows.
# fetch.sh itself refuses a Debian release it knows no source version for, naming those it knows.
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
for patch in "$engine"/*.patch; do : > "$scratch/$(basename "$patch")"; done
variants=("$scratch"/*-[0-9]*.[0-9]*.patch)
if [ ! -f "${variants[0]}" ]; then
    echo "no per-release variant of a patch found"
    exit 1
fi
rm "${variants[-1]}"
if cmake -DENGINE_DIR="$scratch" -P "$engine/PatchList.cmake" 2>/dev/null; then
    echo "a missing variant for one release was let through"
    exit 1
fi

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
echo "patch list and patches agree; an unknown release is refused"
