#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Open dialog's "HTML File" filter lists a .html page (and hides a .txt file): chosen in the
# real dialog with the mouse, the page is the first and only row, and a double-click on that
# row opens it.
#   tests/e2e/e2e_open_html_filter.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

mkdir -p "$work/site"
printf '<p>page</p>\n' >"$work/site/page.html"
printf 'notes\n' >"$work/site/notes.txt"
# The dialog starts in the program's working folder.
cd "$work/site"
e2e_run
main="$(wait_window "Untitled - quarn")"
focus "$main"
keys alt+f o
dialog="$(wait_window "Open Document")"
focus "$dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# "Files of type" runs along the dialog's bottom edge: open it and take the entry after
# "PHP Files".
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 24)) click 1
sleep 0.5
keys Down Return
sleep 0.5
# The first row of the file list, below its header.
xdotool mousemove $((X + 141)) $((Y + 70)) click --repeat 2 --delay 80 1
wait_no_window "Open Document"
main="$(wait_window "page.html - quarn")"
focus "$main"
keys alt+f x
wait_exit
echo "PASS"
