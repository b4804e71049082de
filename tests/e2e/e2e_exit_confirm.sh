#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# File › Exit with a changed document asks in the real "Confirm" box: Escape keeps the program
# and the change, No ends it and leaves the file alone, Yes saves the file and ends it.
#   tests/e2e/e2e_exit_confirm.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

printf 'old line\r\n' >"$work/page.txt"

e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
type_text "new "
keys alt+f x
box="$(wait_window "Confirm")"
focus "$box"
keys Escape
wait_no_window "Confirm"
expect_running
wait_window "page.txt - quarn" >/dev/null
expect_bytes "$work/page.txt" 'old line\r\n'

# Still changed: Exit asks again.
focus "$main"
keys alt+f x
box="$(wait_window "Confirm")"
focus "$box"
keys alt+n
wait_exit
expect_bytes "$work/page.txt" 'old line\r\n'

e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"
type_text "new "
keys alt+f x
box="$(wait_window "Confirm")"
focus "$box"
keys alt+y
wait_exit
expect_bytes "$work/page.txt" 'new old line\r\n'
echo "PASS"
