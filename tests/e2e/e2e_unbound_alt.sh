#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under a real X server Alt chords carry their letter: those the key map does not bind type
# nothing and scroll nothing, the bound ones and the menu titles still act.
#   tests/e2e/e2e_unbound_alt.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

printf 'ab\r\n' >"$work/page.txt"
e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
type_text "x"
# Unbound: Alt with letters, digits and arrows, Ctrl and Meta chords.
keys alt+q alt+shift+w alt+j alt+5 alt+Up alt+Down alt+Left alt+Right alt+Prior alt+Next \
    ctrl+shift+n ctrl+bracketleft super+q
# Bound: Alt+Backspace undoes the typed x; Alt+End goes to the end of the line.
keys alt+BackSpace alt+End
type_text "z"
keys alt+f s
main="$(wait_window "page.txt - quarn")"
expect_bytes "$work/page.txt" 'abz\r\n'

focus "$main"
keys alt+f x
wait_exit
echo "PASS"
