#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A screen reader's view of the real program: an AT-SPI client (tests/e2e/atspi_reader.py) on a
# private session and accessibility bus reads the text around the caret at the end of the text,
# with offsets past the end and reversed, finds the text and every check box named, hears a
# switch of documents (the tab list's selection changing), and, with the window narrowed, finds
# each menu title where it is drawn; the program lives on.
#   tests/e2e/e2e_screen_reader.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
# A private session bus for this test alone; the accessibility bus starts on it when asked.
e2e_accessibility_bus "$@"
# Debian's own Python, which the packages' modules are for (another python3 may come first).
python=/usr/bin/python3
e2e_start

# Characters of two, three and four bytes, and a last line without a line end.
printf 'h\303\251llo w\303\266rld\n\342\202\254 \360\237\230\200 end' >"$work/a.txt"
e2e_run "$work/a.txt"
main="$(wait_window "a.txt - quarn")"
focus "$main"
timeout 120 "$python" "$here/atspi_reader.py" "$work/a.txt" "$main" || fail "the screen reader's checks failed"
expect_running
echo "PASS"
