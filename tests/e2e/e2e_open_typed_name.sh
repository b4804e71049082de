#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In the real Open dialog, a typed name that exists as typed opens that file, even without an
# extension (README, Makefile); the default extension is added only to a name that does not
# exist (index opens index.php).
#   tests/e2e/e2e_open_typed_name.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

printf 'read me\n' >"$work/README"
printf 'all:\n\ttrue\n' >"$work/Makefile"
printf '<?php ?>\n' >"$work/index.php"
# The dialog starts in the program's working folder: names are typed as a user would, bare.
cd "$work"
e2e_run
main="$(wait_window "Untitled - quarn")"

for pair in "README:README" "Makefile:Makefile" "index:index.php"; do
    typed="${pair%%:*}"
    opened="${pair#*:}"
    focus "$main"
    keys alt+f o
    dialog="$(wait_window "Open Document")"
    expect_qt_dialog "$main" "$dialog"
    focus "$dialog"
    type_text "$typed"
    keys Return
    wait_no_window "Open Document"
    main="$(wait_window "$opened - quarn")"
done
expect_running

focus "$main"
keys alt+f x
wait_exit
echo "PASS"
