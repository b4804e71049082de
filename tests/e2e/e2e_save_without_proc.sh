#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Saving where there is no /proc, as in a chroot or a container: the program started in a
# mount namespace of its own with /proc unmounted saves through the real window a file of one
# name (the replace route), a file with a second hard link (in place), and a new file through
# Save As, with no "Error" box. Needs root (a mount namespace).
#   tests/e2e/e2e_save_without_proc.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "SKIP: needs root and unshare(1) for a mount namespace without /proc" >&2
    exit "$E2E_SKIP"
fi
e2e_start

mkdir "$work/site"
printf 'one\n' >"$work/site/single.php"
printf 'two\n' >"$work/site/linked.php"
ln "$work/site/linked.php" "$work/site/other.php"

set_isolation
# /proc, not the whole tree, is made private before it goes: a shared /proc would take the
# unmount back out to the machine.
# In the sanitizer build, no leak check: it needs /proc to look at the program's memory.
env "${isolation[@]}" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 unshare --mount --propagation unchanged sh -c \
    'mount --make-rprivate /proc && umount -l /proc || exit 77; exec "$0" "$@"' \
    "$program" "$work/site/single.php" >"$work/quarn.log" 2>&1 &
quarn_pid=$!
for ((i = 0; i < E2E_WAIT; i++)); do
    xdotool search --onlyvisible --name "$(title_pattern "single.php - quarn")" >/dev/null 2>&1 && break
    if ! kill -0 "$quarn_pid" 2>/dev/null; then
        rc=0
        wait "$quarn_pid" || rc=$?
        quarn_pid=""
        if [ "$rc" -eq 77 ]; then
            echo "SKIP: /proc could not be unmounted in a mount namespace here" >&2
            exit "$E2E_SKIP"
        fi
        fail "the program ended with exit code $rc"
    fi
    sleep 0.1
done
main="$(wait_window "single.php - quarn")"
[ ! -e "/proc/$quarn_pid/root/proc/self" ] || fail "the program sees a /proc"

# Saves the current document and waits until FILE holds the bytes printf makes of FORMAT;
# an "Error" box fails at once.
save_and_expect() {
    local file="$1" format="$2"
    printf "$format" >"$work/expected"
    for ((i = 0; i < E2E_WAIT; i++)); do
        cmp -s "$file" "$work/expected" && return
        ! xdotool search --onlyvisible --name "$(title_pattern "Error")" >/dev/null 2>&1 ||
            fail "saving $file without /proc gave an \"Error\" box"
        expect_running
        sleep 0.1
    done
    fail "$file does not hold the expected bytes: $(od -c "$file" | head -n 3)"
}

focus "$main"
type_text "y"
keys alt+f s
save_and_expect "$work/site/single.php" 'yone\n'

keys alt+f o
dialog="$(wait_window "Open Document")"
focus "$dialog"
keys ctrl+a
type_text "$work/site/linked.php"
keys Return
wait_no_window "Open Document"
main="$(wait_window "linked.php - quarn")"
focus "$main"
type_text "x"
keys alt+f s
save_and_expect "$work/site/other.php" 'xtwo\n'
[ "$(stat -c %h "$work/site/linked.php")" = 2 ] || fail "linked.php lost its second name"

keys alt+f a
dialog="$(wait_window "Save Document As")"
focus "$dialog"
keys ctrl+a
type_text "$work/site/new.php"
keys Return
save_and_expect "$work/site/new.php" 'xtwo\n'
wait_window "new.php - quarn" >/dev/null
[ "$(ls -A "$work/site" | tr '\n' ' ')" = "linked.php new.php other.php single.php " ] ||
    fail "the folder holds: $(ls -A "$work/site")"
echo "PASS"
