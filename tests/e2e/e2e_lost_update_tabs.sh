#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same file in two tabs, and another program's change in between: tab 1 opens the file,
# the other program writes it in place, tab 2 opens it (with the other program's bytes) and
# saves. Tab 1's Save must still ask in the real "Confirm" box, as the file holds bytes tab 1
# never saw: No keeps tab 2's save, and Yes then writes tab 1's document.
#   tests/e2e/e2e_lost_update_tabs.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_accessibility_bus "$@"
e2e_start

mkdir "$work/site"
file="$work/site/a.php"
printf 'one\n' >"$file"

e2e_run "$file"
main="$(wait_window "a.php - quarn")"
focus "$main"
type_text "1"

# Written in place by another program: the same inode.
printf 'other program\n' >"$file"

keys alt+f o
dialog="$(wait_window "Open Document")"
focus "$dialog"
keys ctrl+a
type_text "$file"
keys Return
wait_no_window "Open Document"
focus "$main"
type_text "2"
keys alt+f s
expect_bytes "$file" '2other program\n'

# Tab 1 never saw the other program's bytes, nor tab 2's.
focus "$main"
keys alt+1
keys alt+f s
box="$(wait_question "Confirm" "$file" '2other program\n')"
expect_box_text "Confirm" "$(changed_question a.php)"
focus "$box"
keys alt+n
wait_no_window "Confirm"
expect_running
expect_bytes "$file" '2other program\n'

focus "$main"
keys alt+f s
box="$(wait_window "Confirm")"
focus "$box"
keys alt+y
wait_no_window "Confirm"
expect_bytes "$file" '1one\n'
[ "$(ls -A "$work/site")" = "a.php" ] || fail "the folder holds: $(ls -A "$work/site")"
echo "PASS"
