#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# F10 selects the first menu title without opening it, as Alt alone does: a letter then types
# nothing and runs nothing, and the arrow key opens that title's menu (File, whose x exits).
#   tests/e2e/e2e_menu_key.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

printf 'ab\n' >"$work/page.txt"
for key in F10 alt; do
    e2e_run "$work/page.txt"
    main="$(wait_window "page.txt - quarn")"
    focus "$main"
    # Had the key opened the File menu, x would exit; had it done nothing, x would be typed
    # and the exit below would stop at the question whether to save.
    keys "$key"
    keys x
    sleep 0.5
    expect_running
    keys Down x
    wait_exit
done
expect_bytes "$work/page.txt" 'ab\n'
echo "PASS"
