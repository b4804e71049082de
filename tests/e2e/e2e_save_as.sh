#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Text typed into a new document is saved through File › Save As and the real file dialog,
# with the path typed into its file name field, byte for byte: a typed line break is CR LF.
#   tests/e2e/e2e_save_as.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

e2e_run
main="$(wait_window "Untitled - quarn")"
focus "$main"
# Nothing here that the editor closes by itself: no brackets or quotes.
type_text $'First line, typed.\nSecond: x = 1 + 2; done.\n'

keys alt+f a
dialog="$(wait_window "Save Document As")"
expect_qt_dialog "$main" "$dialog"
focus "$dialog"
type_text "$work/notes.txt"
keys Return
wait_no_window "Save Document As"
main="$(wait_window "notes.txt - quarn")"
expect_shown_title "$main" "notes.txt - quarn"
expect_bytes "$work/notes.txt" 'First line, typed.\r\nSecond: x = 1 + 2; done.\r\n'

# Once more under a name without an extension: the dialog opens on the current path, the typed
# path replaces it, and the plain-text extension the first Save As chose is added.
focus "$main"
type_text $'Third.'
keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
type_text "$work/more"
keys Return
wait_no_window "Save Document As"
main="$(wait_window "more.txt - quarn")"
expect_bytes "$work/more.txt" 'First line, typed.\r\nSecond: x = 1 + 2; done.\r\nThird.'
expect_bytes "$work/notes.txt" 'First line, typed.\r\nSecond: x = 1 + 2; done.\r\n'

# Saved: Exit asks nothing.
focus "$main"
keys alt+f x
wait_exit
echo "PASS"
