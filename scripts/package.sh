#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package into build-package/ (or $QUARN_PACKAGE_DIR):
# quarn_VERSION_ARCH.deb. That build holds only what the package needs: no tests, no engine
# copies for them, no benchmarks; the developers' build in build/ is left alone.
# --configure-only stops after configuring (the test suite checks what would be built).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/deps.sh"
cd "$here/.."
dir=${QUARN_PACKAGE_DIR:-build-package}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUARN_BUILD_BENCH=OFF >/dev/null
[ "${1:-}" != --configure-only ] || exit 0
cmake --build "$dir" -j"${QUARN_JOBS:-$(nproc)}"
cd "$dir"
# Only this version's package: an older one left here would be taken for it.
rm -f -- quarn_*.deb
cpack -G DEB
