#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started with a file on the command line, the window is titled with the file's name and the
# program's, and Exit from the File menu ends the program at once when nothing was changed.
#   tests/e2e/e2e_title.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

# A name with a blank in it arrives as one argument.
printf '<p>kept</p>\r\n' >"$work/my page.php"
e2e_run "$work/my page.php"
main="$(wait_window "my page.php - quarn")"
expect_shown_title "$main" "my page.php - quarn"

focus "$main"
keys alt+f x
wait_exit
expect_bytes "$work/my page.php" '<p>kept</p>\r\n'
echo "PASS"
