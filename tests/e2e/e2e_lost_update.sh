#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Another program changes the open file; File › Save asks in the real "Confirm" box before
# writing over that change. One document through a sequence of such changes:
#   1. written in place with another length: No leaves the other program's bytes and the
#      document changed (Exit still asks about it); Yes then writes the document;
#   2. a new file renamed over it: within Exit, Yes to "save it now?" and No to the replace
#      question keep the program and the document; Save and Yes write it;
#   3. written in place with the same length and the old modification time put back: only the
#      bytes tell, and Save As onto its own file asks as Save does;
#   4. only touched (same bytes, another time) and 5. deleted: saved without a question.
# Nothing but the file is left in its folder.
#   tests/e2e/e2e_lost_update.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

mkdir "$work/site"
file="$work/site/a.php"
printf 'one\n' >"$file"

expect_no_window() {
    ! xdotool search --onlyvisible --name "$(title_pattern "$1")" >/dev/null 2>&1 ||
        fail "a window titled \"$1\" is shown"
}

# Answers the question that shows next with KEY.
answer() {
    local box
    box="$(wait_window "Confirm")"
    focus "$box"
    keys "$1"
    wait_no_window "Confirm"
}

e2e_run "$file"
main="$(wait_window "a.php - quarn")"
focus "$main"
type_text "1"

# 1. In place, another length.
printf 'other program\n' >"$file"
keys alt+f s
answer alt+n
expect_running
expect_bytes "$file" 'other program\n'
focus "$main"
keys alt+f x
answer Escape
expect_running
expect_bytes "$file" 'other program\n'
focus "$main"
keys alt+f s
answer alt+y
expect_bytes "$file" '1one\n'

# 2. A new file renamed over it.
focus "$main"
type_text "2"
printf 'renamed over\n' >"$work/site/new.tmp"
mv "$work/site/new.tmp" "$file"
keys alt+f x
box="$(wait_window "Confirm")"
focus "$box"
keys alt+y
box="$(wait_other_window "Confirm" "$box")"
focus "$box"
keys alt+n
wait_no_window "Confirm"
expect_running
main="$(wait_window "a.php - quarn")"
expect_bytes "$file" 'renamed over\n'
focus "$main"
keys alt+f s
answer alt+y
expect_bytes "$file" '12one\n'

# 3. In place, same length, modification time put back.
focus "$main"
type_text "3"
touch -r "$file" "$work/stamp"
printf '12ONE\n' >"$file"
touch -r "$work/stamp" "$file"
keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
keys Return
answer alt+y
expect_bytes "$file" '123one\n'
main="$(wait_window "a.php - quarn")"

# 4. Only touched.
focus "$main"
type_text "4"
touch -d '2001-02-03 04:05:06' "$file"
keys alt+f s
expect_bytes "$file" '1234one\n'
expect_no_window "Confirm"

# 5. Deleted.
type_text "5"
rm "$file"
keys alt+f s
expect_bytes "$file" '12345one\n'
expect_no_window "Confirm"

[ "$(ls -A "$work/site")" = "a.php" ] || fail "the folder holds: $(ls -A "$work/site")"
# Saved: Exit asks nothing.
keys alt+f x
wait_exit
echo "PASS"
