#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Root never hands its bytes to another user's file where the kernel would refuse root's own
# "cat >": with fs.protected_regular=2, nobody plants a 0644 report.php in a sticky
# world-writable folder; root's Save As onto it, answered Yes to "already exists", must end in
# the real "Error" box with the kernel's reason, the planted file holding its own bytes, and
# root's document still unsaved. Needs root and the kernel setting, set and put back here.
#   tests/e2e/e2e_protected_regular.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_accessibility_bus "$@"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root (another user's file, a kernel setting)" >&2
    exit "$E2E_SKIP"
fi
if ! old_setting="$(sysctl -n fs.protected_regular 2>/dev/null)"; then
    echo "SKIP: no fs.protected_regular here" >&2
    exit "$E2E_SKIP"
fi
e2e_start

restore=""
cleanup_protected() {
    local rc=$?
    # Put back unless another test has set it meanwhile: that one puts back its own.
    if [ -n "$restore" ] && [ "$(sysctl -n fs.protected_regular 2>/dev/null)" = 2 ]; then
        sysctl -q -w "fs.protected_regular=$restore" >/dev/null 2>&1 || true
    fi
    e2e_cleanup "$rc"
}
trap cleanup_protected EXIT
if ! sysctl -q -w fs.protected_regular=2 >/dev/null 2>&1; then
    echo "SKIP: fs.protected_regular cannot be set here" >&2
    exit "$E2E_SKIP"
fi
restore="$old_setting"

nobody=65534
chmod 755 "$work"
mkdir -m 1777 "$work/shared"
planted="$work/shared/report.php"
setpriv --reuid="$nobody" --regid="$nobody" --clear-groups -- \
    sh -c "umask 022; printf 'theirs\n' >'$planted'"
[ "$(stat -c '%u %a' "$planted")" = "$nobody 644" ] || fail "could not plant nobody's file"
# What the kernel says to root's own "cat >".
if (printf 'x' >"$planted") 2>/dev/null; then
    echo "SKIP: the kernel lets root write into nobody's file here" >&2
    exit "$E2E_SKIP"
fi

e2e_run
main="$(wait_window "Untitled - quarn")"
focus "$main"
type_text "root's secret"
keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
type_text "$planted"
keys Return
box="$(wait_question "Confirm" "$planted" 'theirs\n')"
expect_box_text "Confirm" 'The file "report.php" already exists. Would you like to replace it?'
focus "$box"
keys alt+y
box="$(wait_question "Error" "$planted" 'theirs\n')"
expect_box_text "Error" "Cannot create file \"$planted\". Permission denied"
focus "$box"
keys Return
wait_no_window "Error"
expect_running
expect_bytes "$planted" 'theirs\n'
[ "$(stat -c '%u %a' "$planted")" = "$nobody 644" ] || fail "the planted file changed: $(stat -c '%u %a' "$planted")"
[ "$(ls -A "$work/shared")" = report.php ] || fail "the folder holds: $(ls -A "$work/shared")"
echo "PASS"
