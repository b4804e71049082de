#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the AppStream data (as configured into the build tree) pass their
# validators.
set -euo pipefail
src=$1
build=$2
desktop-file-validate "$src/data/org.quarn.quarn.desktop"
source "$(dirname "$0")/appstream.sh"
appstream_validate validate "$build/org.quarn.quarn.metainfo.xml"
grep -qx 'Exec=quarn %f' "$src/data/org.quarn.quarn.desktop"
echo "desktop entry and metainfo valid"
