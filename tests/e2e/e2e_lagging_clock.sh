#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A file server whose clock lags behind the machine's: on a file system that stamps whole
# seconds 10, and then 3, seconds in the past (tests/support/lagging_fs.c, named by
# E2E_LAGGING_FS), another program rewrites the file with the same length within the second of
# the program's save, so that size and times are all as the save left them. The next Save must
# still ask in the real "Confirm" box; No leaves the other program's bytes.
#   tests/e2e/e2e_lagging_clock.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_accessibility_bus "$@"

if [ ! -x "${E2E_LAGGING_FS:-}" ]; then
    echo "SKIP: E2E_LAGGING_FS names no lagging file system (built with libfuse3-dev)" >&2
    exit "$E2E_SKIP"
fi
if [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
    echo "SKIP: no user-space file systems here (needs /dev/fuse and fusermount3)" >&2
    exit "$E2E_SKIP"
fi
e2e_start

mounted=""
cleanup_lagging() {
    local rc=$?
    # The program first: it holds the file open on the mount.
    if [ -n "$quarn_pid" ]; then kill -KILL "$quarn_pid" 2>/dev/null || true; wait "$quarn_pid" 2>/dev/null || true; quarn_pid=""; fi
    [ -z "$mounted" ] || fusermount3 -u "$mounted" 2>/dev/null || fusermount3 -u -z "$mounted" 2>/dev/null || true
    e2e_cleanup "$rc"
}
trap cleanup_lagging EXIT

stop_program() {
    kill -KILL "$quarn_pid" 2>/dev/null || true
    wait "$quarn_pid" 2>/dev/null || true
    quarn_pid=""
}

# Size, inode and the times to the second as the mount shows them.
identity() {
    stat -c '%s %i %Y %Z' "$1"
}

# Waits, polling often, until FILE holds exactly TEXT.
wait_text() {
    local file="$1" text="$2" i
    for ((i = 0; i < E2E_WAIT * 5; i++)); do
        [ "$(cat "$file" 2>/dev/null)" = "$text" ] && return
        sleep 0.02
    done
    fail "$file does not hold \"$text\" but \"$(cat "$file")\""
}

# Waits for the machine's clock to start a new second.
next_second() {
    local now
    now="$(date +%s)"
    while [ "$(date +%s)" = "$now" ]; do sleep 0.01; done
}

lagging_case() {
    local lag="$1"
    local source="$work/source-$lag" mount="$work/mount-$lag"
    mkdir "$source" "$mount"
    "$E2E_LAGGING_FS" "$source" "$lag" "$mount" || {
        echo "SKIP: cannot mount a user-space file system here" >&2
        exit "$E2E_SKIP"
    }
    mounted="$mount"
    local file="$mount/a.php" text='<?php 1; ?>' attempt before after main box
    printf '%s' "$text" >"$file"
    e2e_run "$file"
    main="$(wait_window "a.php - quarn")"
    # The save and the rewrite must fall within one second of the server's: tried again where
    # a busy machine let a second pass between them (then the change shows in the times, and
    # the question comes with any program: Yes saves again).
    for ((attempt = 1; ; attempt++)); do
        [ "$attempt" -le 8 ] || { echo "SKIP: the save and the rewrite never fell within one second here" >&2; exit "$E2E_SKIP"; }
        focus "$main"
        type_text "x"
        text="x$text"
        next_second
        keys alt+f s
        if [ "$attempt" -gt 1 ]; then
            box="$(wait_window "Confirm")"
            focus "$box"
            keys alt+y
        fi
        wait_text "$file" "$text"
        before="$(identity "$file")"
        printf '%s' "${text/1/2}" >"$file"
        after="$(identity "$file")"
        [ "$before" != "$after" ] || break
        echo "attempt $attempt: the rewrite fell into another second ($before, then $after)" >&2
        wait_no_window "Confirm"
    done

    focus "$main"
    type_text "y"
    keys alt+f s
    box="$(wait_question "Confirm" "$file" '%s' "${text/1/2}")"
    expect_box_text "Confirm" "$(changed_question a.php)"
    focus "$box"
    keys alt+n
    wait_no_window "Confirm"
    expect_running
    [ "$(cat "$file")" = "${text/1/2}" ] || fail "$lag s behind: the other program's bytes were written over"
    stop_program
    fusermount3 -u "$mount" || fail "could not unmount $mount"
    mounted=""
}

lagging_case 10
lagging_case 3
echo "PASS"
