#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A screen reader's view of the real program: an AT-SPI client (tests/e2e/atspi_reader.py) on a
# private session and accessibility bus reads the text around the caret at the end of the text,
# with offsets past the end and reversed, finds the text and every check box named, hears a
# switch of documents (the tab list's selection changing), and, with the window narrowed, finds
# each menu title where it is drawn; the program lives on.
#   tests/e2e/e2e_screen_reader.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# A private session bus for this test alone; the accessibility bus starts on it when asked.
if [ -z "${QUARN_E2E_PRIVATE_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is missing (package dbus-bin)" >&2; exit 1; }
    exec env QUARN_E2E_PRIVATE_BUS=1 dbus-run-session -- "$0" "$@"
fi
source "$here/lib.sh"
# Debian's own Python, which the packages' modules are for (another python3 may come first).
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (packages python3-pyatspi, at-spi2-core)"
e2e_start

# Characters of two, three and four bytes, and a last line without a line end.
printf 'h\303\251llo w\303\266rld\n\342\202\254 \360\237\230\200 end' >"$work/a.txt"
# Qt's bridge to the accessibility bus, on whether or not a desktop asked for it.
export E2E_SESSION_BUS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_run "$work/a.txt"
main="$(wait_window "a.txt - quarn")"
focus "$main"
timeout 120 "$python" "$here/atspi_reader.py" "$work/a.txt" "$main" || fail "the screen reader's checks failed"
expect_running
echo "PASS"
