#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# After every menu command chosen by keyboard (right after Alt+F and Escape, which leave the
# menu bar holding the keyboard), done or cancelled, the next typed text lands in the document:
# each step types its own mark, and the saved bytes hold them all.
#   tests/e2e/e2e_focus_after_commands.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

: >"$work/page.txt"
e2e_run "$work/page.txt"
main="$(wait_window "page.txt - quarn")"
focus "$main"

# Each row: the keys of the command, the title of the dialog or box it shows ("-": none) and
# the keys that answer it, then the mark typed afterwards.
steps=(
    "alt+f o|Open Document|Escape|a"
    "alt+f a|Save Document As|Escape|b"
    "alt+f s|-|-|c"
    "alt+f n|-|-|d"
    "alt+f c|Confirm|alt+n|e"
    "alt+f x|Confirm|Escape|f"
    "alt+e u|-|-|g"
    "alt+e r|-|-|h"
    "alt+e t|-|-|i"
    "alt+e c|-|-|j"
    "alt+e p|-|-|k"
    "alt+v Return Return|-|-|l"
    "alt+v p|-|-|m"
    "alt+v n|-|-|n"
    "alt+v h|-|-|o"
    "alt+v c|-|-|p"
    "alt+v t|-|-|q"
    "alt+i Return|-|-|r"
)
for step in "${steps[@]}"; do
    IFS='|' read -r command title answer mark <<<"$step"
    keys alt+f Escape
    # shellcheck disable=SC2086
    keys $command
    if [ "$title" != - ]; then
        shown="$(wait_window "$title")"
        focus "$shown"
        # shellcheck disable=SC2086
        keys $answer
        wait_no_window "$title"
        focus "$main"
    fi
    sleep 0.3
    type_text "$mark"
done
keys alt+f s
# "c", "e" and "f" went into the document one after the other, with no other edit between
# them (the "d" went into the new tab that Close discarded): Undo took them back as one typing
# step. The doctype went in at the caret, which stayed in front of it.
expect_bytes "$work/page.txt" 'abghijklmnopqr<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">'
focus "$main"
keys alt+f x
wait_exit
echo "PASS"
