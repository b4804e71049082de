#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Killed during a save in place: a file with a second hard link is saved in place, shorter than
# it was; the program is killed after the new text is written over the start of the file and
# before the file is cut to its new length (its ftruncate is stalled by strace), so the file
# holds the new text and the old tail, and the old bytes are left in a hidden copy. Started
# again on the file, the program must say so in the real "Warning" box, naming the copy, which
# holds the old bytes whole.
#   tests/e2e/e2e_killed_save.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_accessibility_bus "$@"

if ! command -v strace >/dev/null; then
    echo "SKIP: strace is missing (package strace)" >&2
    exit "$E2E_SKIP"
fi
e2e_start

mkdir "$work/site" "$work/elsewhere" "$work/tmp"
file="$work/site/a.php"
{ printf '<?php\n'; for ((i = 0; i < 200; i++)); do printf '// the old text, line %d\n' "$i"; done; } >"$file"
cp "$file" "$work/old"
# A second name for the same file: the save must keep it, so it writes in place.
ln "$file" "$work/elsewhere/link.php"

set_isolation
# Every ftruncate waits a minute before it is made: the program is killed in that wait.
# In the sanitizer build, no leak check under strace: the program is killed anyway.
env "${isolation[@]}" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 TMPDIR="$work/tmp" \
    strace -f -qq -o "$work/strace.log" -e trace=ftruncate -e inject=ftruncate:delay_enter=60000000 \
    "$program" "$file" >"$work/quarn.log" 2>&1 &
quarn_pid=$!
main="$(wait_window "a.php - quarn")"
focus "$main"
keys ctrl+a
type_text "new"
keys alt+f s

# The new text over the start of the file, its old length still there.
size="$(stat -c %s "$work/old")"
for ((i = 0; i < E2E_WAIT; i++)); do
    [ "$(head -c 3 "$file")" = new ] && [ "$(stat -c %s "$file")" = "$size" ] && break
    expect_running
    sleep 0.1
done
[ "$(head -c 3 "$file")" = new ] || fail "the save never wrote the new text in place: $(head -c 40 "$file")"
program_pid="$(pgrep -P "$quarn_pid" -x quarn || pgrep -P "$quarn_pid" | head -n1)"
[ -n "$program_pid" ] || fail "the program under strace was not found"
kill -KILL "$program_pid"
# strace would sleep out its stall before it noticed: ended too.
kill -KILL "$quarn_pid" 2>/dev/null || true
wait "$quarn_pid" 2>/dev/null || true
for ((i = 0; i < E2E_WAIT; i++)); do
    state="$(awk '{ print $3 }' "/proc/$program_pid/stat" 2>/dev/null || true)"
    [ -z "$state" ] || [ "$state" = Z ] && break
    sleep 0.1
done
quarn_pid=""
[ "$(tail -c +4 "$file")" = "$(tail -c +4 "$work/old")" ] || fail "the file does not hold the new text and the old tail"

# The copy of the old bytes, beside the file or in the temporary folder.
copies=()
for c in "$work/site"/.a.php.quarn-* "$work/tmp"/.a.php.quarn-*; do
    [ -e "$c" ] && copies+=("$c")
done
[ "${#copies[@]}" -eq 1 ] || fail "not one copy of the old bytes but: ${copies[*]:-none} (site: $(ls -A "$work/site"), tmp: $(ls -A "$work/tmp"))"
copy="${copies[0]}"
cmp -s "$copy" "$work/old" || fail "the copy $copy does not hold the old bytes"

# Started again: told where the old bytes are.
set_isolation
env "${isolation[@]}" QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" "$program" "$file" >"$work/quarn.log" 2>&1 &
quarn_pid=$!
box="$(wait_window "Warning")"
expect_box_text "Warning" "A save of \"$file\" was interrupted: the file may hold part of the new text and part of the old. Its old bytes are kept in \"$copy\"."
focus "$box"
keys Return
wait_no_window "Warning"
wait_window "a.php - quarn" >/dev/null
cmp -s "$copy" "$work/old" || fail "the copy $copy was changed"
[ "$(stat -c %h "$file")" = 2 ] || fail "the file lost its second name"
echo "PASS"
