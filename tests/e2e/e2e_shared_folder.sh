#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Saving where other users and programs share the folder, through the real window and boxes,
# one case after the other (each needs root: it makes a second account's files, mounts images
# and sets kernel protections, all undone on the way out):
#   planted-link   a link another user planted in a sticky world-writable folder, leading to a
#                  root-only file, with fs.protected_symlinks=1: Save (link swapped in after the
#                  file was opened) and Save As onto it give the "Error" box; the file is intact
#   regular        the program running as another user saves a third user's 0666 file in a
#                  sticky folder with fs.protected_regular=1: written in place, owner kept
#   no-tmpfile     a 0600 file saved on a file system without unnamed temporary files (ntfs-3g
#                  with permissions) while a watcher running as another user opens every new
#                  name in the folder: it never reads a byte; the file stays 0600
#   coarse-times   a same-length rewrite by another program right after a save, on an ext2 image
#                  with 1-second timestamps: Save asks, and Enter writes nothing
#   two-tabs       the same file open in two tabs, saved from one and then the other: no question,
#                  the file holds the last tab's bytes
#   signals        SIGHUP and SIGINT with a changed document ask the close question; SIGTERM
#                  while Save As is open asks it once the dialog is escaped, and No ends the program
# A case whose means are missing here (no second account, no kernel setting, no FUSE) says so
# and is left out; the test is skipped only when every case is.
#   tests/e2e/e2e_shared_folder.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root (a second account's files, mounts, kernel settings)" >&2
    exit "$E2E_SKIP"
fi
e2e_start
# The second account must reach the test's folders.
chmod 755 "$work"

mounts=()
sysctl_restore=()
watcher=""
cleanup_shared() {
    local rc=$? m s
    [ -z "$watcher" ] || kill -- "-$watcher" 2>/dev/null || true
    # The program first: it may hold files on the mounts.
    if [ -n "$quarn_pid" ]; then kill -KILL "$quarn_pid" 2>/dev/null || true; wait "$quarn_pid" 2>/dev/null || true; quarn_pid=""; fi
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
    for s in "${sysctl_restore[@]}"; do sysctl -q -w "$s" >/dev/null 2>&1 || true; done
    e2e_cleanup "$rc"
}
trap cleanup_shared EXIT

ran=0
skip_case() {
    echo "SKIP (case $1): $2" >&2
}

# Sets the kernel setting NAME to VALUE until the test ends; false where it cannot be set.
set_sysctl() {
    local old
    old="$(sysctl -n "$1" 2>/dev/null)" || return 1
    sysctl -q -w "$1=$2" >/dev/null 2>&1 || return 1
    sysctl_restore+=("$1=$old")
}

as_user() {
    local uid="$1"
    shift
    setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@"
}

# Starts the program as the user UID with the given arguments.
run_as() {
    local uid="$1"
    shift
    set_isolation
    mkdir -p "$work/runtime-$uid"
    chown "$uid:$uid" "$work/runtime-$uid"
    chmod 700 "$work/runtime-$uid"
    env "${isolation[@]}" XDG_RUNTIME_DIR="$work/runtime-$uid" HOME="$work/runtime-$uid" QT_QPA_PLATFORM=xcb \
        setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$program" "$@" >"$work/quarn.log" 2>&1 &
    quarn_pid=$!
}

stop_program() {
    kill -KILL "$quarn_pid" 2>/dev/null || true
    wait "$quarn_pid" 2>/dev/null || true
    quarn_pid=""
}

# Answers the box titled TITLE that shows next with KEY.
answer() {
    local box
    box="$(wait_window "$1")"
    focus "$box"
    keys "$2"
    wait_no_window "$1"
}

expect_no_window_for() {
    local title="$1" seconds="$2" i
    for ((i = 0; i < seconds * 10; i++)); do
        ! xdotool search --onlyvisible --name "$(title_pattern "$title")" >/dev/null 2>&1 ||
            fail "a window titled \"$title\" is shown"
        sleep 0.1
    done
}

save_as() {
    local main="$1" path="$2" dialog
    focus "$main"
    keys alt+f a
    dialog="$(wait_window "Save Document As")"
    focus "$dialog"
    keys ctrl+a
    type_text "$path"
    keys Return
}

nobody=65534
daemon_uid=1

case_planted_link() {
    if ! set_sysctl fs.protected_symlinks 1; then
        skip_case planted-link "fs.protected_symlinks cannot be set here"
        return
    fi
    mkdir -m 1777 "$work/shared"
    mkdir -m 700 "$work/private"
    printf 'root only\n' >"$work/private/secret"
    chmod 600 "$work/private/secret"
    as_user "$nobody" sh -c "umask 0; printf 'page\n' >'$work/shared/page.php'"
    as_user "$nobody" ln -s "$work/private/secret" "$work/shared/new.php"

    e2e_run "$work/shared/page.php"
    local main
    main="$(wait_window "page.php - quarn")"
    focus "$main"
    type_text "x"
    # Swapped for a link after the file was opened: Save refuses.
    as_user "$nobody" sh -c "rm '$work/shared/page.php' && ln -s '$work/private/secret' '$work/shared/page.php'"
    keys alt+f s
    answer "Error" Return
    # Save As onto the planted link refuses as well, before any question.
    save_as "$main" "$work/shared/new.php"
    answer "Error" Return
    expect_bytes "$work/private/secret" 'root only\n'
    [ "$(stat -c %a "$work/private/secret")" = 600 ] || fail "the root-only file changed its mode"
    [ -L "$work/shared/page.php" ] && [ -L "$work/shared/new.php" ] || fail "a planted link was replaced"
    stop_program
    ran=$((ran + 1))
}

case_protected_regular() {
    if ! set_sysctl fs.protected_regular 1; then
        skip_case regular "fs.protected_regular cannot be set here"
        return
    fi
    mkdir -m 1777 "$work/sticky"
    as_user "$daemon_uid" sh -c "umask 0; printf 'daemon\n' >'$work/sticky/other.php'"
    run_as "$nobody" "$work/sticky/other.php"
    local main
    main="$(wait_window "other.php - quarn")"
    focus "$main"
    type_text "n"
    keys alt+f s
    expect_bytes "$work/sticky/other.php" 'ndaemon\n'
    [ "$(stat -c '%u %a' "$work/sticky/other.php")" = "$daemon_uid 666" ] ||
        fail "the file's owner or mode changed: $(stat -c '%u %a' "$work/sticky/other.php")"
    [ "$(ls -A "$work/sticky")" = other.php ] || fail "the folder holds: $(ls -A "$work/sticky")"
    stop_program
    ran=$((ran + 1))
}

case_no_tmpfile() {
    local tool
    for tool in mkntfs ntfs-3g inotifywait; do
        if ! command -v "$tool" >/dev/null; then
            skip_case no-tmpfile "$tool is missing (packages ntfs-3g, inotify-tools)"
            return
        fi
    done
    if [ ! -c /dev/fuse ]; then
        skip_case no-tmpfile "no /dev/fuse here"
        return
    fi
    truncate -s 64M "$work/ntfs.img"
    mkntfs -q -F -Q "$work/ntfs.img" >/dev/null 2>&1 || { skip_case no-tmpfile "mkntfs failed"; return; }
    mkdir "$work/ntfs"
    if ! ntfs-3g -o permissions,allow_other "$work/ntfs.img" "$work/ntfs" >/dev/null 2>&1; then
        skip_case no-tmpfile "ntfs-3g cannot mount here"
        return
    fi
    mounts+=("$work/ntfs")
    mkdir -m 755 "$work/ntfs/site"
    # Large enough that writing it takes a while: a name readable meanwhile would be read.
    (printf '<?php $password = "s3cret";\n'; head -c 8000000 /dev/zero | tr '\0' 'p') >"$work/ntfs/site/config.php"
    chmod 600 "$work/ntfs/site/config.php"
    cp "$work/ntfs/site/config.php" "$work/config.before"
    : >"$work/leaked"
    chmod 666 "$work/leaked"
    # The watcher: every name made in the folder is opened and read at once, as another user.
    setsid setpriv --reuid="$nobody" --regid="$nobody" --clear-groups -- sh -c "inotifywait -m -q -e create --format '%f' '$work/ntfs/site' |
        while read -r name; do cat '$work/ntfs/site/'\"\$name\" >>'$work/leaked' 2>/dev/null || true; done" \
        </dev/null >/dev/null 2>&1 &
    watcher=$!
    sleep 0.5

    e2e_run "$work/ntfs/site/config.php"
    local main
    main="$(wait_window "config.php - quarn")"
    focus "$main"
    type_text "#"
    keys alt+f s
    { printf '#'; cat "$work/config.before"; } >"$work/config.expected"
    local i
    for ((i = 0; i < E2E_WAIT; i++)); do
        cmp -s "$work/ntfs/site/config.php" "$work/config.expected" && break
        sleep 0.1
    done
    cmp -s "$work/ntfs/site/config.php" "$work/config.expected" || fail "config.php does not hold the saved bytes"
    sleep 0.5
    [ ! -s "$work/leaked" ] || fail "the watcher read $(stat -c %s "$work/leaked") bytes of a file being saved"
    [ "$(stat -c %a "$work/ntfs/site/config.php")" = 600 ] ||
        fail "config.php has the mode $(stat -c %a "$work/ntfs/site/config.php")"
    [ "$(ls -A "$work/ntfs/site")" = config.php ] || fail "the folder holds: $(ls -A "$work/ntfs/site")"
    kill -- "-$watcher" 2>/dev/null || true
    watcher=""
    stop_program
    ran=$((ran + 1))
}

case_coarse_times() {
    truncate -s 8M "$work/ext2.img"
    mkfs.ext2 -q -F -I 128 "$work/ext2.img" >/dev/null 2>&1 || { skip_case coarse-times "mkfs.ext2 failed"; return; }
    mkdir "$work/ext2"
    if ! mount -o loop "$work/ext2.img" "$work/ext2" 2>/dev/null; then
        skip_case coarse-times "no loop mount here"
        return
    fi
    mounts+=("$work/ext2")
    printf 'abc\n' >"$work/ext2/a.php"
    e2e_run "$work/ext2/a.php"
    local main saved rewritten
    main="$(wait_window "a.php - quarn")"
    focus "$main"
    type_text "1"
    keys alt+f s
    expect_bytes "$work/ext2/a.php" '1abc\n'
    # Another program rewrites it in place with as many bytes, at once.
    saved="$(stat -c '%i %s %Y %Z' "$work/ext2/a.php")"
    printf '2abc\n' >"$work/ext2/a.php"
    rewritten="$(stat -c '%i %s %Y %Z' "$work/ext2/a.php")"
    [ "$saved" = "$rewritten" ] || echo "NOTE: the rewrite fell into the next second ($saved, $rewritten)" >&2
    focus "$main"
    type_text "3"
    keys alt+f s
    # Enter on the question writes nothing.
    answer "Confirm" Return
    expect_bytes "$work/ext2/a.php" '2abc\n'
    stop_program
    ran=$((ran + 1))
}

case_two_tabs() {
    mkdir "$work/tabs"
    printf 'two\n' >"$work/tabs/t.php"
    e2e_run "$work/tabs/t.php"
    local main dialog
    main="$(wait_window "t.php - quarn")"
    focus "$main"
    type_text "A"
    keys alt+f o
    dialog="$(wait_window "Open Document")"
    focus "$dialog"
    keys ctrl+a
    type_text "$work/tabs/t.php"
    keys Return
    wait_no_window "Open Document"
    focus "$main"
    type_text "B"
    keys alt+f s
    expect_bytes "$work/tabs/t.php" 'Btwo\n'
    keys alt+1
    keys alt+f s
    expect_bytes "$work/tabs/t.php" 'Atwo\n'
    expect_no_window_for "Confirm" 1
    keys alt+2
    type_text "C"
    keys alt+f s
    expect_bytes "$work/tabs/t.php" 'BCtwo\n'
    expect_no_window_for "Confirm" 1
    stop_program
    ran=$((ran + 1))
}

case_signals() {
    mkdir "$work/signals"
    printf 'sig\n' >"$work/signals/s.php"
    e2e_run "$work/signals/s.php"
    local main sig
    main="$(wait_window "s.php - quarn")"
    focus "$main"
    type_text "s"
    for sig in HUP INT; do
        kill "-$sig" "$quarn_pid"
        answer "Confirm" Escape
        expect_running
    done
    focus "$main"
    keys alt+f a
    local dialog
    dialog="$(wait_window "Save Document As")"
    kill -TERM "$quarn_pid"
    # Nothing comes while the dialog is open; the question comes once it is escaped.
    expect_no_window_for "Confirm" 1
    expect_running
    focus "$dialog"
    keys Escape
    answer "Confirm" alt+n
    wait_exit
    expect_bytes "$work/signals/s.php" 'sig\n'
    ran=$((ran + 1))
}

case_planted_link
case_protected_regular
case_no_tmpfile
case_coarse_times
case_two_tabs
case_signals

if [ "$ran" -eq 0 ]; then
    echo "SKIP: no case could run here" >&2
    exit "$E2E_SKIP"
fi
echo "PASS ($ran cases)"
