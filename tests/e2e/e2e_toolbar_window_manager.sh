#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Floating toolbars under a window manager (openbox), as a desktop user meets them. Each of the
# three toolbars is floated, docked by a double-click on its floating title and floated again,
# twice over: every time the floating window shows all its buttons, and docked again the
# toolbar row is as it was. The double-clicks come 20 to 300 ms apart, all within the
# platform's double-click time, and each docks. A click on a floating toolbar's button leaves
# the keyboard with the editor: what is typed next, and after Ctrl+N in the new tab, lands in
# the document (checked in the saved bytes). Screenshots: wm_*.png.
#   tests/e2e/e2e_toolbar_window_manager.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start
e2e_start_wm

printf 'ab\n' >"$work/page.txt"

# Drags the toolbar that leads the row off the dock by its handle.
drag_off() {
    xdotool mousemove --window "$main" 6 38 mousedown 1 sleep 0.2 \
        mousemove --window "$main" 46 138 sleep 0.2 \
        mousemove --window "$main" 206 288 sleep 0.2 mouseup 1
}

# The window manager's active window.
active_window() {
    xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'
}

expect_active_main() {
    local i
    for ((i = 0; i < 10; i++)); do
        [ "$(($(active_window)))" = "$main" ] && return
        sleep 0.1
    done
    fail "$1: the active window is $(active_window), not the main window"
}


e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
sleep 0.5
row_before="$(shot "$main" wm_docked)"

# Floats the leading toolbar CAPTION, checks it against its first floating shot (or takes
# that, named N), and docks it with a double-click of DELAY ms between the clicks.
float_and_dock() {
    local caption="$1" n="$2" delay="$3" toolbar floating
    drag_off
    toolbar="$(wait_window "$caption")"
    sleep 0.3
    floating="$(shot "$toolbar" "wm_floating_$n")"
    [ "$(picture colours "$floating" 4 24 "$(($(window_size "$toolbar" | cut -dx -f1) - 8))" 30)" -gt 20 ] ||
        fail "the floating \"$caption\" shows no buttons"
    if [ -f "$work/first_$n" ]; then
        picture same "$(cat "$work/first_$n")" "$floating" ||
            fail "floated again, \"$caption\" does not show what it showed the first time"
    else
        echo "$floating" >"$work/first_$n"
    fi
    expect_active_main "with \"$caption\" floating"
    xdotool mousemove --window "$toolbar" 20 9 click --repeat 2 --delay "$delay" 1
    wait_no_window "$caption"
}

# Each toolbar docks at the end of the row, so the next one leads it: after three the row is
# in its first order again.
delays=(20 40 60 100 300 20)
step=0
for round in 1 2; do
    for caption in "File Menu" "Edit Menu" "View Menu"; do
        float_and_dock "$caption" "${caption%% *}" "${delays[$step]}"
        step=$((step + 1))
    done
    sleep 0.3
    row="$(shot "$main" "wm_redocked_$round")"
    [ "$(picture colours "$row" 0 20 870 36)" = "$(picture colours "$row_before" 0 20 870 36)" ] ||
        fail "after round $round of floating and docking, the toolbar row differs"
done

# With a second document current, the floating View toolbar's Previous, then typing, goes to
# the first document; Ctrl+N, typing and saving goes to a new one. The keyboard never leaves the
# main window.
keys ctrl+n
main="$(wait_window "Untitled - quarn")"
for caption in "File Menu" "Edit Menu"; do
    float_and_dock "$caption" "${caption%% *}" 40
done
drag_off
toolbar="$(wait_window "View Menu")"
sleep 0.3
expect_active_main "with the View toolbar floating"
xdotool mousemove --window "$toolbar" 21 39 click 1
main="$(wait_window "page.txt - quarn")"
expect_active_main "after a click on Previous"
xdotool type --delay 30 "xy"
keys alt+f s
expect_bytes "$work/page.txt" 'xyab\n'
keys ctrl+n
main="$(wait_window "Untitled - quarn")"
expect_active_main "after Ctrl+N"
xdotool type --delay 30 "new"
main="$(save_as "$work/new.txt")"
expect_bytes "$work/new.txt" 'new'

xdotool mousemove --window "$toolbar" 20 9 click --repeat 2 --delay 60 1
wait_no_window "View Menu"
expect_running
focus "$main"
keys alt+f x
wait_exit
echo "PASS"
