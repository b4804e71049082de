#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the shared libraries PROGRAM maps while it shows FILE, first in an X11 session and then
# in a Wayland one (the private servers of the end-to-end tests), one "SESSION PATH" a line. The
# program ends through its normal close each time.
#   tests/e2e/mapped_libraries.sh PROGRAM FILE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
file="${2:?usage: $0 PROGRAM FILE}"
e2e_start
e2e_start_wayland
caption="$(basename "$file") - quarn"
for session in x11 wayland; do
    e2e_run_session "$session" "$file"
    if [ "$session" = x11 ]; then wait_window "$caption" >/dev/null; else wait_toplevel "$caption"; fi
    awk -v session="$session" '$6 ~ /\.so(\.[0-9.]+)?$/ { print session, $6 }' "/proc/$quarn_pid/maps" | sort -u
    kill -TERM "$quarn_pid"
    wait_exit
done
