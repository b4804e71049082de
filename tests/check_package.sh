#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree, unpacks it into a temporary root and checks
# its file list and dependencies, the copyright file, the changelog, the version and licence
# the installed data carry, and lintian's verdict.
set -euo pipefail
source "$(dirname "$0")/appstream.sh"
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
# Where lintian knows the tag (Debian 13), the package overrides its AppStream warning.
if [ -f /usr/share/lintian/tags/a/appstream-metadata-validation-failed.tag ]; then
    expected=$(printf '%s\n./usr/share/lintian/overrides/quarn' "$expected" | sort)
fi
actual=$(cd "$tmp/root" && find . -type f | sort)
if [ "$actual" != "$expected" ]; then
    echo "unexpected file list:"; echo "$actual"; exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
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
appstream_validate validate-tree "$tmp/root/usr"

# Dependencies: exactly what the program loads. The packages of the shared libraries it maps
# while it shows a file, in an X11 session and in a Wayland one: Depends names only packages
# mapped in both; Recommends names only Qt's Wayland platform plugin, mapped in the Wayland
# session alone; and every package mapped comes with those named, through the installed
# packages' own dependencies.
names() { tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//' | sed '/^$/d' | sort -u; }
# The installed packages that the packages named on standard input bring with them, through
# Pre-Depends and Depends (every installed alternative and provider counts), themselves included.
closure() {
    local seeds
    seeds=$(tr '\n' ' ')
    dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
        awk -F'\t' -v seeds="$seeds" '
            $1 ~ /^ii/ {
                installed[$2] = 1; deps[$2] = $4
                n = split($3, p, /, */)
                for (i = 1; i <= n; i++) { sub(/[ (:].*/, "", p[i]); if (p[i] != "") provider[p[i]] = provider[p[i]] " " $2 }
            }
            END {
                n = split(seeds, queue, " ")
                for (i = 1; i <= n; i++) seen[queue[i]] = 1
                for (head = 1; head <= n; head++) {
                    m = split(deps[queue[head]], d, /[,|]/)
                    for (j = 1; j <= m; j++) {
                        name = d[j]; sub(/^ +/, "", name); sub(/[ (:].*/, "", name)
                        if (name == "") continue
                        k = split((name in installed ? name : "") provider[name], c, " ")
                        for (l = 1; l <= k; l++) if (!(c[l] in seen)) { seen[c[l]] = 1; queue[++n] = c[l] }
                    }
                }
                for (name in seen) print name
            }' | sort -u
}
printf '<?php echo "mapped"; ?>\n' >"$tmp/page.php"
"$(dirname "$0")/e2e/mapped_libraries.sh" "$tmp/root/usr/bin/quarn" "$tmp/page.php" >"$tmp/mapped"
# Package of each mapped file, looked up by dpkg with and without the /usr prefix: since /lib
# became a link to /usr/lib, packages may still list their files under /lib.
awk '{ print $2; sub(/^\/usr/, "", $2); print $2 }' "$tmp/mapped" | sort -u | xargs dpkg -S 2>/dev/null |
    sed -n '/^diversion /d; s/^\([^:, ]*\)\(:[^ :]*\)\?: \(.*\)$/\1 \3/p' >"$tmp/owners" || true
awk 'NR == FNR { sub(/^\/usr/, "", $2); owner[$2] = $1; next }
     { path = $2; sub(/^\/usr/, "", path); print $1, (path in owner ? owner[path] : "?"), $2 }' \
    "$tmp/owners" "$tmp/mapped" >"$tmp/mapped-packages"
if grep -q ' ? ' "$tmp/mapped-packages"; then fail "mapped files no package ships: $(grep ' ? ' "$tmp/mapped-packages")"; fi
for session in x11 wayland; do
    awk -v s=$session '$1 == s { print $2 }' "$tmp/mapped-packages" | sort -u >"$tmp/loaded-$session"
done
echo "$depends" | names >"$tmp/depends"
echo "$recommends" | names >"$tmp/recommends"
for session in x11 wayland; do
    unused=$(comm -23 "$tmp/depends" "$tmp/loaded-$session")
    [ -z "$unused" ] || fail "Depends names what the program does not load in the $session session: $unused"
done
[ "$(cat "$tmp/recommends")" = qt6-wayland ] || fail "Recommends is not qt6-wayland alone: $recommends"
grep -qx qt6-wayland "$tmp/loaded-wayland" || fail "qt6-wayland is not loaded in a Wayland session"
! grep -qx qt6-wayland "$tmp/loaded-x11" || fail "qt6-wayland is loaded in an X11 session"
# Loaded when present, done without otherwise, so named by no package: Qt's X11 plugin opens
# libXcursor (cursor themes; without it, the X server's own cursors).
when_present="libxcursor1"
cat "$tmp/depends" - <<<"$when_present" | closure >"$tmp/brought-x11"
cat "$tmp/depends" "$tmp/recommends" - <<<"$when_present" | closure >"$tmp/brought-wayland"
for session in x11 wayland; do
    missing=$(comm -23 "$tmp/loaded-$session" "$tmp/brought-$session")
    [ -z "$missing" ] || fail "loaded in the $session session but brought by nothing the package names: $missing"
done

# lintian: no error, and none of the tags of an unhardened or unstripped program; warnings and
# information are shown.
lintian_out=$(lintian --fail-on error --display-info "$deb") || { echo "$lintian_out"; fail "lintian found errors"; }
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -E 'hardening-no-|binary-has-unneeded-section' <<<"$lintian_out"; then
    fail "the program is not built or stripped as Debian's own programs are"
fi
echo "package $(basename "$deb") holds $(echo "$actual" | wc -l) files; Depends: $depends; Recommends: $recommends"
for session in x11 wayland; do
    echo "loaded in the $session session: $(awk -v s=$session '$1 == s { print $2 }' "$tmp/mapped-packages" |
        sort | uniq -c | awk '{ printf "%s%s (%d)", sep, $2, $1; sep = ", " }')"
done
