#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures (once) and builds quarn into build/ (or $QUARN_BUILD_DIR), with $QUARN_JOBS jobs
# (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUARN_BUILD_DIR:-build}
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build "$dir" -j"${QUARN_JOBS:-$(nproc)}"
