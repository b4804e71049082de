#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A toolbar dragged off the top dock by its handle becomes a small tool window titled with its
# caption (X title "File Menu", a utility window for the main window); a double-click on its
# title docks it again, and the toolbar row is as it was; it hides while the application is
# inactive; its close button hides it for good and the program runs on. At scale factor 2 the
# window is twice its size at scale factor 1 and the tab rows, the menu bar and the floating title are
# drawn in the screen's own pixels. Screenshots: floating_*.png, scale2_*.png.
#   tests/e2e/e2e_floating_toolbar.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
E2E_SCREEN=2400x1800 e2e_start

printf 'ab\n' >"$work/page.txt"

# Drags the toolbar whose handle is at X,Y of the main window by SCALE times 200,250 pixels.
drag_off() {
    local x="$1" y="$2" scale="$3"
    xdotool mousemove --window "$main" "$x" "$y" mousedown 1 sleep 0.2 \
        mousemove --window "$main" "$((x + 40 * scale))" "$((y + 100 * scale))" sleep 0.2 \
        mousemove --window "$main" "$((x + 200 * scale))" "$((y + 250 * scale))" sleep 0.2 \
        mouseup 1
}

e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
[ "$(window_size "$main")" = 870x640 ] || fail "the window is $(window_size "$main"), not 870x640"
docked="$(shot "$main" floating_docked)"
row="$(picture colours "$docked" 0 20 870 36)"

drag_off 6 38 1
toolbar="$(wait_window "File Menu")"
[ "$(xprop_value "$toolbar" _NET_WM_WINDOW_TYPE | cut -d, -f1)" = _NET_WM_WINDOW_TYPE_UTILITY ] ||
    fail "the floating toolbar is a \"$(xprop_value "$toolbar" _NET_WM_WINDOW_TYPE)\" window"
xprop -id "$toolbar" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main")" ||
    fail "the floating toolbar does not belong to the main window"
shot "$toolbar" floating_file >/dev/null
geometry="$(window_size "$toolbar")"
width="${geometry%x*}"

# Hidden while another window has the keyboard, back when the program has it again.
xdotool windowfocus "$(xdotool search --maxdepth 0 --name '' | head -n1)" 2>/dev/null || true
for ((i = 0; i < E2E_WAIT && $(shown_windows "File Menu" | wc -l) > 0; i++)); do sleep 0.1; done
[ -z "$(shown_windows "File Menu")" ] || fail "the floating toolbar stayed while the program was inactive"
focus "$main"
toolbar="$(wait_window "File Menu")"

# A double-click on the title docks it: the toolbar row holds what it held before.
xdotool mousemove --window "$toolbar" 20 9 click --repeat 2 --delay 80 1
wait_no_window "File Menu"
# The row is laid out and painted again a moment later; on a busy machine (the sanitizer build
# with other tests beside it) later than any fixed wait.
for ((i = 0; i < E2E_WAIT; i++)); do
    redocked="$(shot "$main" floating_redocked)"
    [ "$(picture colours "$redocked" 0 20 870 36)" != "$row" ] || break
    sleep 0.1
done
[ "$(picture colours "$redocked" 0 20 870 36)" = "$row" ] ||
    fail "the toolbar row differs after docking again"

# The Edit toolbar now leads the row: float it and close it with its close button.
drag_off 6 38 1
toolbar="$(wait_window "Edit Menu")"
shot "$toolbar" floating_edit >/dev/null
geometry="$(window_size "$toolbar")"
width="${geometry%x*}"
xdotool mousemove --window "$toolbar" "$((width - 11))" 11 click 1
wait_no_window "Edit Menu"
xdotool windowfocus "$(xdotool search --maxdepth 0 --name '' | head -n1)" 2>/dev/null || true
sleep 1
focus "$main"
sleep 1
[ -z "$(shown_windows "Edit Menu")" ] || fail "the closed toolbar came back"
expect_running
keys alt+f x
wait_exit

# Scale factor 2: twice its size at scale factor 1, drawn sharp.
export QT_SCALE_FACTOR=2
e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
[ "$(window_size "$main")" = 1740x1280 ] || fail "at scale 2 the window is $(window_size "$main"), not 1740x1280"
for ((i = 0; i < 24; i++)); do keys ctrl+n; done
sleep 0.5
big="$(shot "$main" scale2_window)"
picture crisp "$big" 0 0 600 38 >/dev/null || fail "at scale 2 the menu bar is not drawn sharp"
picture crisp "$big" 0 116 1740 200 >/dev/null || fail "at scale 2 the tab rows are not drawn sharp"
drag_off 12 76 2
toolbar="$(wait_window "File Menu")"
title="$(shot "$toolbar" scale2_floating)"
picture crisp "$title" 0 0 "$(window_size "$toolbar" | cut -dx -f1)" 40 >/dev/null ||
    fail "at scale 2 the floating toolbar's title is not drawn sharp"
focus "$main"
expect_running
keys alt+f x
wait_exit
echo "PASS"
