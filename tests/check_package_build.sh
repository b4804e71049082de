#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package build says nothing false and builds only what the package holds:
# - unpacking the engine's source from a fresh cache (the download apt verified, copied from
#   ENGINE_CACHE) prints no signature alarm, and a cached file changed since the download stops
#   the unpack;
# - scripts/package.sh configures a build whose targets are the program and its data: no test,
#   no engine copy the tests compare with, no benchmark.
#   tests/check_package_build.sh SOURCE_DIR ENGINE_CACHE
set -euo pipefail
src=$1
cache=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

download=$(ls -d "$cache"/download-*/ | head -n1)
[ -f "$download/complete" ] || fail "no complete engine download in $cache"
mkdir "$tmp/cache"
cp -a "$download" "$tmp/cache/"
QUARN_ENGINE_CACHE="$tmp/cache" "$src/engine/fetch.sh" >"$tmp/fetch.out" 2>"$tmp/fetch.err" ||
    { cat "$tmp/fetch.err"; fail "fetch.sh failed on a fresh cache"; }
if grep -Ei 'gpgv|signature|warning' "$tmp/fetch.err"; then fail "unpacking the engine raised an alarm"; fi
grep -q 'extracting qscintilla2' "$tmp/fetch.err" || { cat "$tmp/fetch.err"; fail "the source was not unpacked"; }

# A changed file in the cached download is refused, although nothing checks a signature.
mkdir "$tmp/bad"
cp -a "$download" "$tmp/bad/"
orig=$(ls "$tmp"/bad/download-*/*.orig.tar.*)
printf 'x' >>"$orig"
if QUARN_ENGINE_CACHE="$tmp/bad" "$src/engine/fetch.sh" >/dev/null 2>"$tmp/bad.err"; then
    fail "fetch.sh unpacked a download whose file was changed"
fi
grep -q 'FAILED' "$tmp/bad.err" || { cat "$tmp/bad.err"; fail "no checksum failure named"; }

# The package's build, configured as scripts/package.sh does it (the engine from the fresh cache).
QUARN_ENGINE_CACHE="$tmp/cache" QUARN_PACKAGE_DIR="$tmp/pkg" "$src/scripts/package.sh" --configure-only
cmake --build "$tmp/pkg" --target help >"$tmp/targets"
grep -qx '\.\.\. quarn' "$tmp/targets" || { cat "$tmp/targets"; fail "the package build has no program target"; }
if grep -E '^\.\.\. (test_|fuzz_|e2e_|bench_|bare_window|quarntestsupport|quarnbench|unpatchedengine|reference_|qscintilla_reference)' "$tmp/targets"; then
    fail "the package build builds what the package does not hold"
fi
echo "package build: no alarm; the program and its data only, no test or benchmark"
