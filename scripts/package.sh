#!/usr/bin/env bash
# Builds the Debian package into build/ (quarn_VERSION_ARCH.deb).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/deps.sh"
"$here/build.sh"
cd "$here/../${QUARN_BUILD_DIR:-build}"
cpack -G DEB
