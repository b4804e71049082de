#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# After a middle-click paste, and after dragging text to another line, the caret and the caret
# line's colour are drawn at the new place only: the screen's pixels where the caret was before
# are the plain background again.
#   tests/e2e/e2e_middle_click_caret.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

printf 'first line\nsecond line\nthird word here\nfourth\nfifth\nsixth\n' >"$work/page.txt"
e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
# Where the text's lines are drawn: the first one's middle, the height of one, where the text
# starts; right of every line's end, on the far side of the longest one.
line_height=14
text_x=$((X + 63)) line1_y=$((Y + 90))
far_x=$((X + 400))
line_y() { echo $((line1_y + ($1 - 1) * line_height)); }

# Fails unless the band of line LINE from the text's start rightwards (short of the edge line at
# column 80) shows the editor's white background and nothing else.
expect_blank_line() {
    local line="$1" why="$2" colours
    colours="$(e2e_helper colours $((text_x - 1)) $(($(line_y "$line") - line_height / 2 + 1)) 400 $((line_height - 2)))"
    [ "$(printf '%s\n' "$colours" | cut -d' ' -f1)" = "#ffffff" ] || {
        echo "--- colours of line $line:" >&2
        printf '%s\n' "$colours" | head -n 5 >&2
        fail "$why"
    }
}

# "word" of the third line becomes the primary selection; the caret then goes to the empty
# last line (7); the middle button pastes the word at the end of line 2, before the caret.
xdotool mousemove $((text_x + 8 * 7 + 3)) "$(line_y 3)" click --repeat 2 --delay 80 1
sleep 0.3
xdotool mousemove "$far_x" "$(line_y 7)" click 1
# Well within the caret's first half-second shown: the old caret is drawn when the paste comes.
sleep 0.2
xdotool mousemove "$far_x" "$(line_y 2)" click 2
sleep 1.2
expect_blank_line 7 "a caret or caret line stayed on line 7 after the middle-click paste"

# The word dragged from line 3 to the end of line 6: line 3, where the caret was when the drag
# began, is left without caret and caret line.
xdotool mousemove $((text_x + 8 * 7 + 3)) "$(line_y 3)" click --repeat 2 --delay 80 1
sleep 0.6
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
    xdotool mousemove $((text_x + 8 * 7 + 3 + 40 * step)) $(($(line_y 3) + 5 * step))
    sleep 0.1
done
xdotool mousemove "$far_x" "$(line_y 6)"
sleep 0.3
xdotool mouseup 1
sleep 1.2
e2e_helper colours $((text_x + 12 * 8)) $(($(line_y 3) - line_height / 2 + 1)) 300 $((line_height - 2)) >"$work/line3"
[ "$(cut -d' ' -f1 "$work/line3")" = "#ffffff" ] || {
    head -n 5 "$work/line3" >&2
    fail "a caret or caret line stayed on line 3 after the drag"
}

keys alt+f s
expect_bytes "$work/page.txt" 'first line\nsecond lineword\nthird  here\nfourth\nfifth\nsixthword\n'
keys alt+f x
wait_exit
echo "PASS"
