#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --help and --version answer on standard output and exit 0 with no display to connect to at
# all; an unknown option is refused on standard error with exit code 2; after "--" a file
# named --help opens in the window.
#   tests/e2e/e2e_command_line.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"

e2e_start
out="$work/out" err="$work/err"
# No X server, no Wayland compositor, no platform named: a window could not be opened.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE)

# Runs the program with ARGS and checks exit code RC and that the other stream stayed empty.
expect_answer() {
    local rc_want="$1" quiet="$2" rc=0
    shift 2
    "${no_display[@]}" "$program" "$@" >"$out" 2>"$err" </dev/null || rc=$?
    [ "$rc" -eq "$rc_want" ] || { cat "$out" "$err" >&2; fail "quarn $* ended with $rc, not $rc_want"; }
    [ ! -s "$quiet" ] || { cat "$quiet" >&2; fail "quarn $* wrote to the wrong stream"; }
}

expect_answer 0 "$err" --help
grep -q '^Usage: quarn \[OPTION\]\.\.\. \[--\] \[FILE\]$' "$out" || fail "--help printed no usage"
grep -q -- '--version' "$out" || fail "--help does not name --version"

expect_answer 0 "$err" --version
grep -Eqx 'quarn [0-9]+\.[0-9]+\.[0-9]+' "$out" || { cat "$out" >&2; fail "--version printed no version"; }
[ "$(wc -l <"$out")" -eq 1 ] || fail "--version printed more than one line"

for bad in -x --frobnicate; do
    expect_answer 2 "$out" "$bad" page.php
    grep -q -- "unknown option '$bad'" "$err" || { cat "$err" >&2; fail "$bad: no error message"; }
done

# With a display, "--" lets a file be called --help: it opens.
printf 'help text\n' >"$work/--help"
cd "$work"
e2e_run -- --help
main="$(wait_window "--help - quarn")"
focus "$main"
keys ctrl+End
type_text "more"
keys alt+f s
expect_bytes "$work/--help" 'help text\nmore'
keys alt+f x
wait_exit
echo "PASS"
