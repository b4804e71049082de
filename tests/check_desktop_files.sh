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

# The entry names every type the system gives the files the program edits: the one `file`
# reports (what xdg-open goes by without a desktop), and each one the shared MIME database's
# name patterns give (what desktops and file managers go by).
listed=$(sed -n 's/^MimeType=//p' "$src/data/org.quarn.quarn.desktop" | tr ';' '\n')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<?php echo "x"; ?>\n' >"$tmp/footer.php"
printf '<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n' >"$tmp/page.html"
cp "$tmp/page.html" "$tmp/page.htm"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>\n' >"$tmp/page.xhtml"
printf '<?xml version="1.0"?>\n<items><item/></items>\n' >"$tmp/data.xml"
printf 'body { color: #000; }\n' >"$tmp/style.css"
printf 'notes\n' >"$tmp/notes.txt"
missing=""
for f in "$tmp"/*; do
    name=$(basename "$f")
    types=$(file --brief --mime-type "$f"; awk -F: -v ext="*.${name##*.}" '$3 == ext { print $2 }' /usr/share/mime/globs2)
    for type in $types; do
        grep -qxF "$type" <<<"$listed" || missing="$missing $name:$type"
    done
done
[ -z "$missing" ] || { echo "the desktop entry does not list:$missing"; exit 1; }
echo "desktop entry and metainfo valid"
