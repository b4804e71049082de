#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under a file-size limit (ulimit -f) a save past the limit is a failed save in the real "Error"
# box, the file untouched: the program goes on, and the unsaved change of another tab is still
# there to be saved.
#   tests/e2e/e2e_file_size_limit.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

mkdir "$work/site"
printf 'one\n' >"$work/site/a.php"
head -c 150000 /dev/zero | tr '\0' 'b' >"$work/site/big.php"
cp "$work/site/big.php" "$work/big.expected"

# 100 blocks of 1 KiB: the big file's 150000 bytes cannot be written again.
ulimit -f 100
e2e_run "$work/site/a.php"
main="$(wait_window "a.php - quarn")"
focus "$main"
type_text "x"
keys alt+f o
dialog="$(wait_window "Open Document")"
focus "$dialog"
type_text "$work/site/big.php"
keys Return
wait_no_window "Open Document"
main="$(wait_window "big.php - quarn")"
focus "$main"
type_text "y"
keys alt+f s
box="$(wait_window "Error")"
expect_running
focus "$box"
keys Return
wait_no_window "Error"
cmp -s "$work/site/big.php" "$work/big.expected" || fail "big.php was changed"
[ "$(ls -A "$work/site" | sort)" = "$(printf '%s\n' a.php big.php)" ] ||
    fail "the folder holds: $(ls -A "$work/site")"

# Exit asks for each tab, the last first: big.php is left, a.php is saved.
main="$(wait_window "big.php - quarn")"
focus "$main"
keys alt+f x
box="$(wait_window "Confirm")"
focus "$box"
keys alt+n
box="$(wait_other_window "Confirm" "$box")"
focus "$box"
keys alt+y
wait_exit
expect_bytes "$work/site/a.php" 'xone\n'
cmp -s "$work/site/big.php" "$work/big.expected" || fail "big.php was changed"
echo "PASS"
