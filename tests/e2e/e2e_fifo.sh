#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A FIFO with no writer, given at start-up, and a FIFO with no reader, chosen in the real Save As
# dialog: each gives the real "Error" box at once and the program goes on with the typed text.
#   tests/e2e/e2e_fifo.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

mkfifo "$work/pipe.php"
e2e_run "$work/pipe.php"
box="$(wait_window "Error")"
focus "$box"
keys Return
wait_no_window "Error"
main="$(wait_window "Untitled - quarn")"

focus "$main"
type_text "kept"
keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
type_text "$work/pipe.php"
keys Return
box="$(wait_window "Error")"
focus "$box"
keys Return
wait_no_window "Error"
expect_running

# The text is still there: saved elsewhere, it arrives whole.
wait_window "Untitled - quarn" >/dev/null
focus "$main"
keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
type_text "$work/kept.php"
keys Return
main="$(wait_window "kept.php - quarn")"
expect_bytes "$work/kept.php" 'kept'
focus "$main"
keys alt+f x
wait_exit
echo "PASS"
