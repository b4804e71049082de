#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and tests quarn on Debian 13 ("trixie") inside a chroot, whatever release the machine
# runs: the normal build and its whole test suite (headless and end-to-end, the Debian package
# and its lintian check among them), then the package on its own and lintian on it once more.
#
# The chroot is made once with debootstrap (minbase) from the machine's own Debian archive and
# kept beside the engine's source, in $QUARN_ENGINE_CACHE (default ~/.cache/quarn)/debian13, or
# $QUARN_DEBIAN13_ROOT; it is made again when missing or left unfinished. /proc, /sys, /dev,
# /dev/pts and a /dev/shm of its own are mounted into it for the run and unmounted however the
# run ends. The tree is copied in as it stands here (tracked and untracked files that git does
# not ignore) to /root/quarn, whose build folders are kept between runs unless --fresh.
#
#   scripts/debian13.sh            normal build, whole suite, package and lintian
#   scripts/debian13.sh --full     the same with ./scripts/test.sh as the README runs it (the
#                                  sanitizer build as well)
#   scripts/debian13.sh --fresh    throw away the copy and its build folders first
#   scripts/debian13.sh --shell    an interactive shell in the chroot, with the mounts
#   scripts/debian13.sh -- CMD...  run CMD in the copy instead
#
# Exits 77 with a message starting "SKIPPED:" where this machine cannot make or enter a chroot.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
suite=trixie
cache=${QUARN_ENGINE_CACHE:-${HOME:-/root}/.cache/quarn}
dir=${QUARN_DEBIAN13_ROOT:-$cache/debian13}

full=0 fresh=0 shell=0 cmd=()
while [ $# -gt 0 ]; do
    case "$1" in
        --full) full=1 ;;
        --fresh) fresh=1 ;;
        --shell) shell=1 ;;
        --) shift; cmd=("$@"); break ;;
        *) echo "usage: $0 [--full] [--fresh] [--shell] [-- CMD...]" >&2; exit 2 ;;
    esac
    shift
done

skip() {
    echo "SKIPPED: the Debian 13 check: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "it needs root (debootstrap, chroot and mounts)"
command -v debootstrap > /dev/null || skip "debootstrap is not installed (apt-get install debootstrap)"
command -v git > /dev/null || skip "git is not installed (the tree is copied with git ls-files)"

# The machine's own Debian archive: the first binary entry that is not the security archive.
mirror() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = "" }
             /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ {
                 if (match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/)) {
                     u = substr($0, RSTART, RLENGTH); sub(/^\n?URIs:[ \t]*/, "", u); print u
                 }
             }' "$f"
    done
}
archive=$(mirror | grep -v -- '-security' | head -n1 || true)
[ -n "$archive" ] || skip "no Debian archive found in this machine's apt sources"

# One run at a time in a chroot: a second waits (its mounts and copy would be the first's).
mkdir -p "$(dirname "$dir")"
exec 8> "$dir.lock"
flock 8

if [ ! -f "$dir/.quarn-complete" ]; then
    echo "Making a Debian 13 chroot in $dir from $archive (debootstrap --variant=minbase $suite)"
    rm -rf "$dir.new"
    if ! debootstrap --variant=minbase "$suite" "$dir.new" "$archive" > "$dir.debootstrap.log" 2>&1; then
        tail -n 20 "$dir.debootstrap.log" >&2
        rm -rf "$dir.new"
        skip "debootstrap could not make the chroot (log: $dir.debootstrap.log)"
    fi
    rm -rf "$dir"
    mv "$dir.new" "$dir"
    touch "$dir/.quarn-complete"
fi
grep -q '^VERSION_ID="13"' "$dir/etc/os-release" || { echo "$dir is not Debian 13" >&2; exit 1; }

mounted=()
child=""
cleanup() {
    local i
    # A run cut short: its processes in the chroot go first, so that nothing holds the mounts.
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
        kill -TERM -- "-$child" 2>/dev/null || kill -TERM "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    # Whatever still runs in the chroot (a test's X server left behind, say) would hold the
    # mounts and this script's lock.
    local pid root
    root=$(readlink -f "$dir")
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true
    done
    mounted=()
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mount_in() {
    local target="$dir$2"
    mkdir -p "$target"
    if ! mount "${@:3}" "$1" "$target"; then
        skip "cannot mount $1 on $target"
    fi
    mounted+=("$target")
}
mount_in /proc /proc --bind
mount_in /sys /sys --bind
mount_in /dev /dev --bind
mount_in /dev/pts /dev/pts --bind
mount_in tmpfs /dev/shm -t tmpfs -o mode=1777,nosuid,nodev
cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
chroot "$dir" true 2>/dev/null || skip "chroot into $dir does not work on this machine"

# The tree as it stands: what git tracks or would track, without the build folders.
copy="$dir/root/quarn"
if [ "$fresh" = 1 ]; then
    rm -rf "$copy"
fi
mkdir -p "$copy"
find "$copy" -mindepth 1 -maxdepth 1 ! -name 'build*' -exec rm -rf {} +
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
     tar --null -T - -cf -) | tar -C "$copy" -xf -

# Runs a command in the copy, in a session of its own in the background, so that a signal to
# this script is handled at once (not when the command ends) and reaches all its processes.
in_chroot() {
    setsid chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        TERM="${TERM:-dumb}" LANG=C.UTF-8 QUARN_JOBS="${QUARN_JOBS:-}" CI="${CI:-}" \
        /bin/bash -c 'cd /root/quarn && [ -n "$QUARN_JOBS" ] || unset QUARN_JOBS; '"$1" &
    child=$!
    local rc=0
    wait "$child" || rc=$?
    child=""
    return "$rc"
}

if [ "$shell" = 1 ]; then
    # In the foreground, on this terminal.
    chroot "$dir" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c 'cd /root/quarn && exec bash -i'
elif [ ${#cmd[@]} -gt 0 ]; then
    in_chroot "$(printf '%q ' "${cmd[@]}")"
else
    if [ "$full" = 1 ]; then
        in_chroot './scripts/test.sh'
    else
        in_chroot 'QUARN_SKIP_SANITIZERS=1 ./scripts/test.sh'
    fi
    # The package on its own, as the README builds it: lintian's verdict, then an install and
    # a removal, which leave the chroot as it was.
    in_chroot 'set -e
        ./scripts/package.sh > /dev/null
        deb=$(ls build-package/quarn_*.deb)
        lintian --fail-on error --display-info "$deb"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" > /dev/null
        test -x /usr/bin/quarn
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quarn > /dev/null
        echo "Debian 13: $deb built, lintian finds no error, installs and removes"'
fi
