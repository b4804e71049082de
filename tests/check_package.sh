#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary root and checks
# its file list and dependencies.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
deb=$(ls "$tmp"/pkg/*.deb)
dpkg-deb -x "$deb" "$tmp/root"
expected="./usr/bin/quarn
./usr/share/applications/org.quarn.Quarn.desktop
./usr/share/icons/hicolor/48x48/apps/org.quarn.Quarn.png
./usr/share/icons/hicolor/scalable/apps/org.quarn.Quarn.svg
./usr/share/man/man1/quarn.1.gz
./usr/share/metainfo/org.quarn.Quarn.metainfo.xml"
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
desktop-file-validate "$tmp/root/usr/share/applications/org.quarn.Quarn.desktop"
zcat "$tmp/root/usr/share/man/man1/quarn.1.gz" | grep -q 'php.chm'
echo "package $(basename "$deb") holds $(echo "$actual" | wc -l) files; Depends: $depends"
