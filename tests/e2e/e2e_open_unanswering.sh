#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Open dialog lists a folder without opening its files, so a file that never answers a
# read cannot freeze the window: with /proc/ typed into the name field (where /proc/kmsg
# blocks every reader), and with a folder of a FUSE file system whose server never answers the
# opening of a file (tests/e2e/hung_fs.cpp, mounted here and unmounted however the test ends),
# the dialog still answers a key within a second. In a folder of that file system whose server
# never answers a lookup, even asking whether a name exists waits forever: entering it, by its
# full name or from the folder above, or listing it for completion is refused with a message
# within a second, the dialog then closes on Escape, and the program exits normally once the
# server has been stopped. The FUSE part skips, saying why, where FUSE cannot be had.
#   tests/e2e/e2e_open_unanswering.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

fs_pid=""
# The server goes first: a caller waiting on it cannot even be killed until it has gone.
stop_fs() {
    if [ -n "$fs_pid" ]; then kill "$fs_pid" 2>/dev/null || true; wait "$fs_pid" 2>/dev/null || true; fi
    if [ -n "$fs_pid" ] && mountpoint -q "$work/mnt"; then umount -l "$work/mnt" 2>/dev/null || true; fi
    fs_pid=""
}
trap 'rc=$?; stop_fs; (exit $rc); e2e_cleanup' EXIT

# Opens the dialog and types TEXT, and the keys after it.
dialog_types() {
    local text="$1"
    shift
    focus "$main"
    keys alt+f o
    dialog="$(wait_window "Open Document")"
    focus "$dialog"
    xdotool type --clearmodifiers --delay 30 -- "$text"
    [ $# -eq 0 ] || keys "$@"
}

# Checks that Escape, pressed on the dialog, is answered within a second: the dialog closes.
# (The first Escape may close the name field's completion list.)
dialog_closes() {
    local i
    focus "$dialog"
    keys Escape Escape
    for ((i = 0; i < 10; i++)); do
        [ -n "$(shown_windows "Open Document")" ] || return 0
        sleep 0.1
    done
    fail "the Open dialog did not answer a key within a second after $*"
}

# The dialog stays usable after TEXT (and the keys after it).
dialog_answers() {
    dialog_types "$@"
    sleep 1
    dialog_closes "\"$*\""
}

# The last of TEXT and the keys after it is refused, within a second, with a message that goes
# on Escape; the dialog then closes on Escape.
dialog_refuses() {
    local i box=""
    dialog_types "$@"
    for ((i = 0; i < 10; i++)); do
        box="$(shown_windows "Error")"
        [ -z "$box" ] || break
        sleep 0.1
    done
    [ -n "$box" ] || fail "no message said within a second that the folder does not answer after \"$*\""
    focus "$box"
    keys Escape
    for ((i = 0; i < 10; i++)); do
        [ -n "$(shown_windows "Error")" ] || break
        sleep 0.1
    done
    [ -z "$(shown_windows "Error")" ] || fail "the message did not go on Escape after \"$*\""
    dialog_closes "the message after \"$*\""
}

cd "$work"
e2e_run
main="$(wait_window "Untitled - quarn")"
dialog_answers /proc/

fuse_skip=""
if [ ! -c /dev/fuse ]; then
    fuse_skip="/dev/fuse is missing"
elif [ ! -x "${E2E_HUNG_FS:-}" ]; then
    fuse_skip="E2E_HUNG_FS names no file system server (libfuse3-dev was missing at the build)"
else
    mkdir "$work/mnt"
    "$E2E_HUNG_FS" "$work/mnt" -f >"$work/fs.log" 2>&1 &
    fs_pid=$!
    for ((i = 0; i < E2E_WAIT; i++)); do
        grep -q '^mounted$' "$work/fs.log" && break
        kill -0 "$fs_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^mounted$' "$work/fs.log" || { fuse_skip="the file system could not be mounted: $(cat "$work/fs.log")"; stop_fs; }
fi
if [ -z "$fuse_skip" ]; then
    # Entered by name, then listed with the name field's completion.
    dialog_answers "$work/mnt/slow" Return
    dialog_answers "$work/mnt/slow/"
    dialog_refuses "$work/mnt/stuck" Return
    dialog_refuses "$work/mnt/stuck/"
    dialog_refuses "$work/mnt" Return s t u c k Return
    dialog_refuses "$work/mnt" Return shift+Tab s t u Return
fi

focus "$main"
keys alt+f x
# A question the server has taken and never answers holds its thread, and so the program's
# end, until the server goes, whatever the program does: the window closes at once, and the
# program ends once the server has been stopped.
wait_no_window "Untitled - quarn"
stop_fs
wait_exit
if [ -n "$fuse_skip" ]; then
    echo "SKIP: the FUSE folder was not tried: $fuse_skip" >&2
    exit "$E2E_SKIP"
fi
echo "PASS"
