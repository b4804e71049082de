#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started with a file that is not there, the program says so in the real "Error" box; once it
# is dismissed with Return the window shows its one empty document.
#   tests/e2e/e2e_missing_file.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

e2e_run "$work/missing.php"
box="$(wait_window "Error")"
focus "$box"
keys Return
wait_no_window "Error"
main="$(wait_window "Untitled - quarn")"
expect_shown_title "$main" "Untitled - quarn"
[ ! -e "$work/missing.php" ] || fail "the missing file was made"

focus "$main"
keys alt+f x
wait_exit
echo "PASS"
