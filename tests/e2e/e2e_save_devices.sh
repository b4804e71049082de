#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Save As, in the real dialog, onto a name that is a device: a device node made here (the null
# device's numbers) and a symbolic link to a loop device over an image of known bytes. Each
# gives the real "Error" box; the device receives nothing, the window keeps the document's own
# name, and the document stays changed until it is saved to its own file.
#   tests/e2e/e2e_save_devices.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

loop=""
trap 'rc=$?; [ -z "$loop" ] || losetup -d "$loop" 2>/dev/null || true; (exit $rc); e2e_cleanup' EXIT

mkdir "$work/site"
printf 'kept\n' >"$work/site/a.php"
targets=()
if mknod "$work/site/null.php" c 1 3 2>/dev/null; then
    targets+=(null.php)
else
    echo "NOTE: mknod is not permitted here; the device node case is left out" >&2
fi
head -c 65536 /dev/zero | tr '\0' 'd' >"$work/disk.img"
cp "$work/disk.img" "$work/disk.expected"
if loop="$(losetup -f --show "$work/disk.img" 2>/dev/null)"; then
    ln -s "$loop" "$work/site/disk.php"
else
    loop=""
    echo "NOTE: no loop device here; the link points to the null device" >&2
    ln -s /dev/null "$work/site/disk.php"
fi
targets+=(disk.php)

e2e_run "$work/site/a.php"
main="$(wait_window "a.php - quarn")"
focus "$main"
type_text "x"
for target in "${targets[@]}"; do
    focus "$main"
    keys alt+f a
    dialog="$(wait_window "Save Document As")"
    focus "$dialog"
    keys ctrl+a
    type_text "$work/site/$target"
    keys Return
    box="$(wait_window "Error")"
    focus "$box"
    keys Return
    wait_no_window "Error"
    main="$(wait_window "a.php - quarn")"
    expect_bytes "$work/site/a.php" 'kept\n'
done
[ -z "$loop" ] || cmp -s "$work/disk.img" "$work/disk.expected" || fail "the loop device was written"
[ "$(ls -A "$work/site" | sort)" = "$(printf '%s\n' a.php "${targets[@]}" | sort)" ] ||
    fail "the folder holds: $(ls -A "$work/site")"

# Still changed: Exit asks, and Yes saves to the document's own file.
focus "$main"
keys alt+f x
box="$(wait_window "Confirm")"
focus "$box"
keys alt+y
wait_exit
expect_bytes "$work/site/a.php" 'xkept\n'
echo "PASS"
