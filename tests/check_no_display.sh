#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started where no display can be had, the program prints one line naming the display it could
# not open and exits with status 1: no abort, no core dump. Each way of asking for a display
# is tried (none set, one set where no server listens, a Wayland session, the platform options);
# the headless platform still starts.
#   tests/check_no_display.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
printf '<?php echo "x"; ?>\n' >"$tmp/file.php"
mkdir -m 700 "$tmp/runtime"
# A display number no X server listens on.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

# Runs the program on file.php in its own folder, core dumps allowed, with the variables and
# then the arguments of HOW ("VAR=VALUE... -- ARGUMENT..."; @N@ is the unused display number),
# after taking every display and platform variable away, stopped after LIMIT seconds (default
# 20). Sets rc.
run() {
    local how=${1//@N@/$n} vars=() args=() w seen=0
    for w in $how; do
        if [ "$w" = -- ]; then seen=1; elif [ $seen = 0 ]; then vars+=("$w"); else args+=("$w"); fi
    done
    rc=0
    (cd "$tmp" && ulimit -c unlimited &&
        exec timeout "${limit:-20}" env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_SESSION_TYPE \
            -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" "${vars[@]}" \
            "$program" "${args[@]}" "$tmp/file.php") >"$tmp/out" 2>"$tmp/err" || rc=$?
}

while IFS='|' read -r how expected; do
    run "$how"
    expected=${expected//@N@/$n}
    [ "$rc" -eq 1 ] || { cat "$tmp/err"; fail "$how: exit status $rc, not 1"; }
    [ ! -s "$tmp/out" ] || fail "$how: printed on standard output: $(cat "$tmp/out")"
    [ "$(cat "$tmp/err")" = "$expected" ] || { cat "$tmp/err"; fail "$how: not the one line \"$expected\""; }
    if ls "$tmp"/core* >/dev/null 2>&1; then fail "$how: left a core dump"; fi
done <<'ROWS'
--|quarn: cannot open display (DISPLAY is not set)
DISPLAY=:@N@ --|quarn: cannot open display ":@N@"
XDG_SESSION_TYPE=wayland --|quarn: cannot open Wayland display (WAYLAND_DISPLAY is not set) or display (DISPLAY is not set)
QT_QPA_PLATFORM=wayland --|quarn: cannot open Wayland display (WAYLAND_DISPLAY is not set)
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=gone --|quarn: cannot open Wayland display "gone"
DISPLAY=:@N@ QT_QPA_PLATFORM=offscreen -- -platform xcb|quarn: cannot open display ":@N@"
QT_QPA_PLATFORM=offscreen -- -platform xcb -display :@N@|quarn: cannot open display ":@N@"
ROWS

# The headless platform needs no display: the program starts and runs until stopped.
for how in "QT_QPA_PLATFORM=offscreen --" "-- -platform offscreen" "QT_QPA_PLATFORM=xcb;offscreen --"; do
    limit=2 run "$how"
    [ "$rc" -eq 124 ] || { cat "$tmp/err"; fail "$how: the headless platform ended with status $rc"; }
done
echo "no display: one line and status 1 in each case; the headless platform starts"
