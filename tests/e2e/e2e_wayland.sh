#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In a Wayland session the program is a native Wayland client: its window announces the
# application id that names its desktop entry and the caption of the file it was started with,
# as the requests themselves show (traced by the Wayland library, not told by the program). In an
# X11 session it stays on X11. In both, SIGTERM closes the window as its close button does and
# the program ends with exit code 0: a headless compositor has no input, so no close button can
# be pressed.
#   tests/e2e/e2e_wayland.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start
e2e_start_wayland

printf '<p>kept</p>\r\n' >"$work/my page.php"
caption="my page.php - quarn"

e2e_run_session wayland "$work/my page.php"
wait_toplevel "$caption"
app_ids="$(toplevel_requests | sed -n 's/^set_app_id(\(.*\))$/\1/p' | sort -u)"
[ "$app_ids" = '"org.quarn.quarn"' ] || fail "the window's application id is $app_ids, not \"org.quarn.quarn\""
last_title="$(toplevel_requests | sed -n 's/^set_title(\(.*\))$/\1/p' | tail -n 1)"
[ "$last_title" = "\"$caption\"" ] || fail "the window's last title is $last_title"
kill -TERM "$quarn_pid"
wait_exit
expect_bytes "$work/my page.php" '<p>kept</p>\r\n'

e2e_run_session x11 "$work/my page.php"
main="$(wait_window "$caption")"
expect_shown_title "$main" "$caption"
! grep -q -- '-> wl_' "$work/quarn.log" || fail "the program spoke Wayland in an X11 session"
kill -TERM "$quarn_pid"
wait_exit
echo "PASS"
