#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds quarn if needed and starts it, optionally with a file to open.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/deps.sh"
"$here/build.sh"
exec "$here/../${QUARN_BUILD_DIR:-build}/quarn" "$@"
