#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What "cat >" keeps, a save keeps: on an ext4 image, a file with the flags no-dump and
# no-access-times (chattr +d +A) and a trusted.* attribute of root's, saved through the real
# window, still has both flags and the attribute, under its own name. Needs root (a loop
# mount, trusted.* attributes).
#   tests/e2e/e2e_save_keeps_flags.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root (a loop mount, trusted.* attributes)" >&2
    exit "$E2E_SKIP"
fi
for tool in mkfs.ext4 chattr lsattr; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (package e2fsprogs)" >&2
        exit "$E2E_SKIP"
    fi
done
e2e_start

mounted=""
cleanup_flags() {
    local rc=$?
    # The program first: it holds the file open on the mount.
    if [ -n "$quarn_pid" ]; then kill -KILL "$quarn_pid" 2>/dev/null || true; wait "$quarn_pid" 2>/dev/null || true; quarn_pid=""; fi
    [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
    e2e_cleanup "$rc"
}
trap cleanup_flags EXIT

truncate -s 16M "$work/ext4.img"
mkfs.ext4 -q -F "$work/ext4.img" >/dev/null 2>&1 || fail "mkfs.ext4 failed"
mkdir "$work/mnt"
if ! mount -o loop "$work/ext4.img" "$work/mnt" 2>"$work/mount.log"; then
    echo "SKIP: cannot mount a loop device here: $(cat "$work/mount.log")" >&2
    exit "$E2E_SKIP"
fi
mounted="$work/mnt"

file="$work/mnt/a.php"
printf 'one\n' >"$file"
chattr +d +A "$file"
python3 -c 'import os, sys; os.setxattr(sys.argv[1], "trusted.origin", b"root")' "$file"

# The flags of FILE among d and A, as lsattr shows them ("dA" for both).
flags() {
    lsattr -d "$1" | awk '{ print $1 }' | tr -cd 'dA'
}
origin() {
    python3 -c 'import os, sys; print(os.getxattr(sys.argv[1], "trusted.origin").decode())' "$1" 2>/dev/null || true
}
[ "$(flags "$file")" = dA ] || fail "could not set the flags: $(lsattr -d "$file")"

e2e_run "$file"
main="$(wait_window "a.php - quarn")"
focus "$main"
type_text "x"
keys alt+f s
expect_bytes "$file" 'xone\n'
lost=""
[ "$(flags "$file")" = dA ] || lost="the flags ($(lsattr -d "$file"))"
[ "$(origin "$file")" = root ] || lost="${lost:+$lost and }the trusted.origin attribute"
[ -z "$lost" ] || fail "the save lost $lost"
[ "$(ls -A "$work/mnt" | tr '\n' ' ')" = "a.php lost+found " ] || fail "the file system holds: $(ls -A "$work/mnt")"
echo "PASS"
