#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages quarn needs to build, run and test, skipping
# whatever is already installed. Run as root (or with sudo available).
# The editing engine is built from Debian's source package (engine/fetch.sh, run when CMake
# configures): apt and dpkg-dev fetch and unpack it, patch applies ours. Qt's SVG plugins draw
# the pictures at build time; the program itself does not load them. weston
# and qt6-wayland let the tests run the program in a Wayland session; x11-apps (xwd) takes the
# end-to-end tests' screenshots; ntfs-3g and inotify-tools let them save on a file system without
# unnamed temporary files while another user watches; xdg-utils lets them open a page as a
# system without a desktop environment does; libfuse3-dev builds them a file system whose
# server stops answering or whose clock lags (fuse3 mounts it); strace holds a system call
# back to widen a race; openbox is the window manager of the tests that need one; e2fsprogs
# makes the ext2 image with one-second times that a test saves on (minbase systems lack it);
# clang-format and clang-tidy (14 on Debian 12, 19 on Debian 13) check the code's format and
# its findings, python3 reads the build's compile commands for clang-tidy;
# debian-archive-keyring holds the keys of Debian 12's archive, which the real-file corpus is
# downloaded from on every release.
set -euo pipefail
# Qt's SVG plugins come with the SVG library on Debian 12 and in a package of their own from
# Debian 13 on.
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
svg_plugins=qt6-svg-plugins
[ "$release" != 12 ] || svg_plugins=libqt6svg6
# The tests measure the window at the default sans-serif font: DejaVu Sans, as on Debian 12. On
# Debian 13 nothing else brings it, and openbox brings the URW fonts (through Ghostscript), whose
# narrower Nimbus Sans becomes the default: the menu titles then fit in 200 pixels, and the tab
# rows and line places the tests look for move.
packages=(cmake g++ make qt6-base-dev qt6-base-private-dev "$svg_plugins" patch fonts-liberation
          fonts-dejavu-core desktop-file-utils appstream dpkg-dev file lintian xvfb xdotool x11-utils
          x11-apps weston qt6-wayland
          openbox acl attr dosfstools fusefat libxxhash-dev at-spi2-core python3-pyatspi dbus-daemon
          ntfs-3g inotify-tools xdg-utils pkg-config fuse3 libfuse3-dev e2fsprogs strace
          clang-format clang-tidy python3 debian-archive-keyring "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
