#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Files dragged from another program (a real drag source offering text/uri-list) open, one tab
# each, whether dropped on the text or on a toolbar, and insert nothing; a web address gets an
# error box; plain text dropped on the text is inserted there.
#   tests/e2e/e2e_drop_files.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

# Drags from the drag source (at the screen's top left corner) to X,Y with the real mouse and
# waits until the drag source has ended; prints what the target answered.
drag_to() {
    local x="$1" y="$2" kind="$3"
    shift 3
    e2e_helper drag "$kind" "$@" >"$work/drag.out" 2>"$work/drag.log" &
    local source_pid=$!
    wait_window "drag source" >/dev/null
    xdotool mousemove 60 40 mousedown 1
    local step
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $((60 + (x - 60) * step / 6)) $((40 + (y - 40) * step / 6))
        sleep 0.15
    done
    sleep 0.3
    xdotool mouseup 1
    wait "$source_pid" || fail "the drag source failed: $(cat "$work/drag.log")"
    cat "$work/drag.out"
}

printf 'text\n' >"$work/page.txt"
printf '<?php echo 1;\n' >"$work/dropped.php"
printf 'p { }\n' >"$work/second.css"
e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
eval "$(xdotool getwindowgeometry --shell "$main")"
# Well inside the text, below its first lines; and the empty end of the toolbar row.
text_x=$((X + 500)) text_y=$((Y + 300))
bar_x=$((X + WIDTH - 60)) bar_y=$((Y + 38))
# The first line of the text, right of its end.
line1_x=$((X + 500)) line1_y=$((Y + 90))

[ "$(drag_to "$text_x" "$text_y" uris "file://$work/dropped.php")" = copy ] || fail "the text refused the file"
wait_window "dropped.php - quarn" >/dev/null
[ "$(drag_to "$bar_x" "$bar_y" uris "file://$work/second.css")" = copy ] || fail "the toolbar refused the file"
wait_window "second.css - quarn" >/dev/null

# A web address: refused with an error box, and no tab.
drag_to "$text_x" "$text_y" uris "http://example.invalid/page.php" >/dev/null
box="$(wait_window "Error")"
focus "$box"
keys Return
wait_no_window "Error"
main="$(wait_window "second.css - quarn")"

# Back on page.txt, nothing was inserted by the file drops; plain text is inserted where it is
# dropped, at the end of the first line.
focus "$main"
keys ctrl+b ctrl+b
wait_window "page.txt - quarn" >/dev/null
[ "$(drag_to "$line1_x" "$line1_y" text "dropped words")" != ignore ] || fail "the text refused plain text"
focus "$main"
keys alt+f s
expect_bytes "$work/page.txt" 'textdropped words\n'
expect_bytes "$work/dropped.php" '<?php echo 1;\n'
keys alt+f x
wait_exit
echo "PASS"
