#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on screens of several sizes, with and without a window manager (openbox): where
# the design place (192,114, 870x640) fits the screen it is kept; on a 1024x600 screen the
# window moves, then shrinks, until it lies inside, its window manager's frame included.
#   tests/e2e/e2e_small_screen.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# x y width height of a window's client area on the screen (xwininfo's: xdotool adds a frame's
# offset to the place of a window in it).
client_place() {
    xwininfo -id "$1" | sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *\(-*[0-9]*\)$/\2/p' |
        tr '\n' ' '
}

# x y width height of a window with the frame its window manager put around it (none without
# one).
frame_place() {
    local x y w h left=0 right=0 top=0 bottom=0 extents
    read -r x y w h <<<"$(client_place "$1")"
    extents="$(xprop_value "$1" _NET_FRAME_EXTENTS)"
    [ -z "$extents" ] || IFS=', ' read -r left right top bottom <<<"$extents"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Starts the program on a SCREEN (WIDTHxHEIGHT), with a window manager when WM is "wm", and
# prints where its window and its frame are once the place has settled.
placed() {
    local screen="$1" wm="$2" main last="" now i
    E2E_SCREEN="$screen" e2e_start
    [ "$wm" != wm ] || e2e_start_wm
    e2e_run
    main="$(wait_window "Untitled - quarn")"
    for ((i = 0; i < 20; i++)); do
        sleep 0.2
        now="$(client_place "$main")|$(frame_place "$main")"
        [ "$now" = "$last" ] && break
        last="$now"
    done
    echo "$now"
    kill -KILL "$quarn_pid"; wait "$quarn_pid" 2>/dev/null || true; quarn_pid=""
    [ -z "$wm_pid" ] || { kill "$wm_pid"; wait "$wm_pid" 2>/dev/null || true; wm_pid=""; }
    kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""
    rm -rf "$work"; work=""
}

# Fails unless the frame X Y W H lies inside a screen of WIDTHxHEIGHT.
expect_inside() {
    local x y w h sw="${5%x*}" sh="${5#*x}"
    read -r x y w h <<<"$1 $2 $3 $4"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
        fail "on a $5 screen the window ($w x $h at $x,$y) does not lie inside it ($6)"
}

# Plenty of room: the design place, the frame's top left corner on it with a window manager.
got="$(placed 1120x820 bare)"
[ "${got%|*}" = "192 114 870 640 " ] || fail "on a 1120x820 screen the window is at ${got%|*}"
got="$(placed 1120x820 wm)"
read -r x y w h <<<"${got#*|}"
[ "$x $y" = "192 114" ] && [ "${got%|*}" != "${got%% 870 640 |*}" ] ||
    fail "with a window manager on a 1120x820 screen the window is at $got"

# 1024x600: it moves left as far as its width needs, and keeps it; it is cut to the height.
got="$(placed 1024x600 bare)"
[ "${got%|*}" = "154 0 870 600 " ] || fail "on a 1024x600 screen the window is at ${got%|*}"
got="$(placed 1024x600 wm)"
expect_inside ${got#*|} 1024x600 "with a window manager: $got"
read -r x y w h <<<"${got%|*}"
[ "$w" = 870 ] || fail "with a window manager on a 1024x600 screen the window's width became $w"
echo "PASS"
