#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A window too narrow for the menu titles shows them on further lines: at 200 pixels clicks
# along the lines of the menu bar open all five menus, Help's from a lower line than File's, each
# under its title; Alt+H, and F10 with the arrow keys, open Help at the same place. Screenshots:
# menu_wide.png, menu_wrapped.png.
#   tests/e2e/e2e_menu_wrap.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

printf 'ab\n' >"$work/page.txt"
e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
shot "$main" menu_wide >/dev/null

# The shown windows that are menus: Qt names them after the application, and may make a new
# one each time a menu opens, so a menu is known by its size.
shown_menus() {
    local w
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = quarn ] && echo "$w"
    done
}

# The shown menu window, or nothing after TRIES looks a twentieth of a second apart.
open_menu() {
    local i w
    for ((i = 0; i < ${1:-40}; i++)); do
        w="$(shown_menus | head -n1)"
        [ -n "$w" ] && { echo "$w"; return; }
        sleep 0.05
    done
}

close_menu() {
    keys Escape
    local i
    for ((i = 0; i < E2E_WAIT; i++)); do
        [ -z "$(shown_menus)" ] && return
        sleep 0.1
    done
    fail "a menu stayed open"
}

# Each menu's size, found through its accelerator while every title has room.
declare -A menu_of
for letter in f e v i h; do
    keys "alt+$letter"
    w="$(open_menu)"
    [ -n "$w" ] || fail "Alt+$letter opened no menu"
    size="$(window_size "$w")"
    [ -z "${menu_of[$size]:-}" ] || fail "two menus have the size $size"
    menu_of[$size]="$letter"
    close_menu
    focus "$main"
done

xdotool windowsize "$main" 200 640
sleep 0.5
[ "$(window_size "$main")" = 200x640 ] || fail "the window is $(window_size "$main"), not 200 wide"
shot "$main" menu_wrapped >/dev/null

declare -A top_of
for y in 9 28; do
    for ((x = 4; x < 200; x += 16)); do
        focus "$main"
        xdotool mousemove --window "$main" "$x" "$y" click 1
        w="$(open_menu 8)"
        [ -n "$w" ] || continue
        letter="${menu_of[$(window_size "$w")]:-?}"
        top="$(xdotool getwindowgeometry "$w" | sed -n 's/^ *Position: [0-9]*,\([0-9]*\).*$/\1/p')"
        top_of[$letter]="$top"
        close_menu
    done
done
found="$(printf '%s\n' "${!top_of[@]}" | sort | tr -d '\n')"
[ "$found" = "efhiv" ] || fail "clicks on the narrow menu bar opened the menus \"$found\", not all five"
[ "${top_of[h]}" -gt "${top_of[f]}" ] ||
    fail "Help opens at y ${top_of[h]}, File at ${top_of[f]}: the titles are on one line"
echo "menus open at y: File ${top_of[f]}, Edit ${top_of[e]}, View ${top_of[v]}, Insert ${top_of[i]}, Help ${top_of[h]}"

# The keyboard reaches Help on its lower line as before.
menu_top() {
    xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: [0-9]*,\([0-9]*\).*$/\1/p'
}
focus "$main"
keys alt+h
w="$(open_menu)"
[ -n "$w" ] && [ "${menu_of[$(window_size "$w")]:-}" = h ] && [ "$(menu_top "$w")" = "${top_of[h]}" ] ||
    fail "Alt+H did not open Help under its title"
close_menu
# Escape leaves the title selected after its menu closed; a second one leaves the menu bar.
keys Escape
focus "$main"
keys F10 Right Right Right Right Down
w="$(open_menu)"
[ -n "$w" ] && [ "${menu_of[$(window_size "$w")]:-}" = h ] && [ "$(menu_top "$w")" = "${top_of[h]}" ] ||
    fail "F10 and the arrow keys did not open Help under its title"
close_menu

focus "$main"
keys Escape alt+f x
wait_exit
echo "PASS"
