#!/usr/bin/env bash
# Builds quarn and runs the whole test suite headless; ends with CTest's summary.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/deps.sh"
"$here/build.sh"
cd "$here/../${QUARN_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
