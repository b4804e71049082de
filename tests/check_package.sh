#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree, unpacks it into a temporary root and checks
# its file list and dependencies, the copyright file, the changelog, the version and licence
# the installed data carry, and lintian's verdict.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
deb=$(ls "$tmp"/pkg/*.deb)
dpkg-deb -x "$deb" "$tmp/root"
expected="./usr/bin/quarn
./usr/share/applications/org.quarn.quarn.desktop
./usr/share/doc/quarn/changelog.gz
./usr/share/doc/quarn/copyright
./usr/share/icons/hicolor/48x48/apps/org.quarn.quarn.png
./usr/share/icons/hicolor/scalable/apps/org.quarn.quarn.svg
./usr/share/man/man1/quarn.1.gz
./usr/share/metainfo/org.quarn.quarn.metainfo.xml"
actual=$(cd "$tmp/root" && find . -type f | sort)
if [ "$actual" != "$expected" ]; then
    echo "unexpected file list:"; echo "$actual"; exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6svg6 libc6; do
    case "$depends" in *"$lib"*) ;; *) echo "missing dependency $lib in: $depends"; exit 1 ;; esac
done
# The engine is linked in from our own build: the system's library must not be loaded.
case "$depends" in *libqscintilla2*) echo "depends on the system's engine: $depends"; exit 1 ;; esac
if ldd "$tmp/root/usr/bin/quarn" | grep -q libqscintilla2; then
    echo "the system's engine library is loaded:"; ldd "$tmp/root/usr/bin/quarn"; exit 1
fi
desktop-file-validate "$tmp/root/usr/share/applications/org.quarn.quarn.desktop"
zcat "$tmp/root/usr/share/man/man1/quarn.1.gz" | grep -q 'php.chm'

fail() { echo "$*"; exit 1; }
doc=$tmp/root/usr/share/doc/quarn
metainfo=$tmp/root/usr/share/metainfo/org.quarn.quarn.metainfo.xml

# Copyright file: machine-readable, our licence for our files, the licences of the engine's
# parts, and a stand-alone paragraph for every licence a Files paragraph names.
awk -v RS= '
    { n = split($0, line, "\n") }
    NR == 1 { if (line[1] !~ /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/) bad("no Format line first") }
    line[1] ~ /^Files: / {
        copyright = 0
        for (i = 1; i <= n; i++) {
            if (line[i] ~ /^Copyright: /) copyright = 1
            if (line[i] ~ /^License: /) { used[substr(line[i], 10)] = 1; if (line[i + 1] ~ /^ /) text[substr(line[i], 10)] = 1 }
        }
        if (!copyright) bad("no Copyright in " line[1])
    }
    line[1] ~ /^License: / { text[substr(line[1], 10)] = 1 }
    END { for (name in used) if (!(name in text)) bad("no text for licence " name); exit failed }
    function bad(why) { print "copyright: " why; failed = 1 }' "$doc/copyright"
awk -v RS= '/^Files: \*\n/ && /\nLicense: GPL-3\+/ { found = 1 } END { exit !found }' \
    "$doc/copyright" || fail "copyright: our files are not under GPL-3+"
for part in 'Riverbank Computing Limited' 'Neil Hodgson' 'License: HPND' 'License: GPL-3$'; do
    grep -q "$part" "$doc/copyright" || fail "copyright: nothing matches '$part'"
done

# One version everywhere: the package, its changelog, the AppStream release, the manual page;
# one date: the changelog's newest entry and the AppStream release.
version=$(dpkg-deb -f "$deb" Version)
zcat "$doc/changelog.gz" > "$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
    fail "changelog's newest entry is not $version"
date=$(date -u -d "@$(dpkg-parsechangelog -l "$tmp/changelog" -S Timestamp)" +%F)
grep -q "<release version=\"$version\" date=\"$date\"/>" "$metainfo" ||
    fail "metainfo has no release $version of $date"
zcat "$tmp/root/usr/share/man/man1/quarn.1.gz" | grep -q "^\.TH QUARN 1 \"$(date -u -d "$date" '+%B %Y')\" \"quarn $version\"" ||
    fail "manual page does not name version $version of $(date -u -d "$date" '+%B %Y')"

# Licences in the AppStream data, and the data checked together with the desktop entry and icon
# it names.
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "metainfo: no project_license"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "metainfo: no metadata_license"
appstreamcli validate-tree --no-net --pedantic "$tmp/root/usr"

# lintian: no error; warnings and information are shown.
lintian --fail-on error --display-info "$deb"
echo "package $(basename "$deb") holds $(echo "$actual" | wc -l) files; Depends: $depends"
