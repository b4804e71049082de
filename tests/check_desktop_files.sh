#!/usr/bin/env bash
# The desktop entry and the AppStream data pass their validators.
set -euo pipefail
src=$1
desktop-file-validate "$src/data/org.quarn.quarn.desktop"
appstreamcli validate --no-net --pedantic "$src/data/org.quarn.quarn.metainfo.xml"
grep -qx 'Exec=quarn %f' "$src/data/org.quarn.quarn.desktop"
echo "desktop entry and metainfo valid"
