#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started with a relative path from another folder, Save As and Return in the real dialog write
# the file in its own folder and nothing in the working directory. Save As of a new document
# onto that file, which the dialog still holds, asks first in the real "Confirm" box: No goes
# back to the dialog with the file untouched, Yes replaces it.
#   tests/e2e/e2e_save_paths.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

mkdir "$work/site" "$work/other"
printf 'site\r\n' >"$work/site/index.php"
printf 'other\r\n' >"$work/other/index.php.keep"

# File › Save As, Return on the name the dialog holds, and KEY in the question that follows.
answer_replace_question() {
    local dialog box
    keys alt+f a
    dialog="$(wait_window "Save Document As")"
    focus "$dialog"
    keys Return
    box="$(wait_window "Confirm")"
    focus "$box"
    keys "$1"
    wait_no_window "Confirm"
}

cd "$work/other"
e2e_run ../site/index.php
cd /
main="$(wait_window "index.php - quarn")"
focus "$main"
type_text "x"
keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
keys Return
wait_no_window "Save Document As"
expect_bytes "$work/site/index.php" 'xsite\r\n'
[ "$(ls -A "$work/other")" = "index.php.keep" ] || fail "the working directory gained: $(ls -A "$work/other")"

# A new document; Save As opens on the name the dialog last held.
focus "$main"
keys ctrl+n
main="$(wait_window "Untitled - quarn")"
focus "$main"
type_text "second"
answer_replace_question alt+n
dialog="$(wait_window "Save Document As")"
focus "$dialog"
keys Escape
wait_no_window "Save Document As"
expect_bytes "$work/site/index.php" 'xsite\r\n'
wait_window "Untitled - quarn" >/dev/null

focus "$main"
answer_replace_question alt+y
main="$(wait_window "index.php - quarn")"
expect_bytes "$work/site/index.php" 'second'
[ "$(ls -A "$work/other")" = "index.php.keep" ] || fail "the working directory gained: $(ls -A "$work/other")"

focus "$main"
keys alt+f x
wait_exit
echo "PASS"
