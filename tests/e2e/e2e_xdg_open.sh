#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With no desktop environment, xdg-open opens a page in the program once the program is the
# default for PHP: the package installed (its desktop entry in the applications folder, the
# folder's MIME cache made as the package's trigger makes it), the user's choice made with
# xdg-mime, and xdg-open going by what `file` reports, as it does where the Perl MIME tools are
# not installed. Everything lives in a temporary home and data folder.
#   tests/e2e/e2e_xdg_open.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for tool in xdg-open xdg-mime update-desktop-database file; do
    command -v "$tool" >/dev/null || fail "$tool is missing (packages xdg-utils, desktop-file-utils, file)"
done
e2e_start

entry="$(cd "$(dirname "$0")/../../data" && pwd)/org.quarn.quarn.desktop"
mkdir -p "$work/home" "$work/share/applications" "$work/bin" "$work/pages"
cp "$entry" "$work/share/applications/"
update-desktop-database "$work/share/applications"
# The entry runs "quarn": the program under test. Stand-ins for the MIME tools that would take
# the place of `file` where they are installed.
ln -s "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" "$work/bin/quarn"
for tool in mimetype mimeopen run-mailcap; do
    printf '#!/bin/sh\nexit 1\n' >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
xdg=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
     XDG_DATA_DIRS="$work/share" XDG_CONFIG_DIRS="$work/etc" PATH="$work/bin:$PATH")
env -u BROWSER "${xdg[@]}" xdg-mime default org.quarn.quarn.desktop application/x-php

printf '<?php get_footer(); ?>\n' >"$work/pages/footer.php"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>\n' >"$work/pages/page.xhtml"
printf '<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n' >"$work/pages/index.html"
for name in footer.php page.xhtml index.html; do
    set_isolation
    env -u BROWSER "${isolation[@]}" "${xdg[@]}" xdg-open "$work/pages/$name" >"$work/quarn.log" 2>&1 &
    quarn_pid=$!
    main="$(wait_window "$name - quarn")"
    focus "$main"
    keys alt+f x
    # xdg-open ends when the program does, with its status.
    wait_exit
done
echo "PASS"
