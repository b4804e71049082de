#!/usr/bin/env bash
# The desktop entry and the AppStream data pass their validators.
set -euo pipefail
src=$1
desktop-file-validate "$src/data/org.quarn.Quarn.desktop"
appstreamcli validate --no-net --pedantic "$src/data/org.quarn.Quarn.metainfo.xml"
grep -qx 'Exec=quarn %f' "$src/data/org.quarn.Quarn.desktop"
echo "desktop entry and metainfo valid"
