#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening big files in this program and in its peers, the programs alternating within one run:
# for each file and each round every program is started once (in an order that turns each
# round), each through bench/outside_open_key.sh: exec until Alt+F has opened the File menu, for
# this program until the whole document was coloured, and peak resident memory. The files are
# the ones bench_perf generates (PHP of 1, 10, 50 and 200 MiB; plain text of 50, 200 MiB and
# 1 GiB), made in DIR when missing. Prints one table of medians.
#   bench/outside_compare.sh BUILD_DIR DIR [RUNS] [RUNS_AT_1GIB]
# The peers are SciTE and Geany where installed (Debian's scite and geany, for this comparison
# only), Geany with a configuration of its own in a new instance, and not on PHP past 50 MiB (it
# colours the whole file before it takes a key: 50 MiB took 7 s here, 200 MiB over ten
# minutes); "quarn, no THP" is this program started with transparent huge pages off for its
# process (bench/no_thp), which shows what the huge pages a system gives unasked cost (the
# engine asks for none). QUARN_BASELINE names another build of this program to run beside them
# (say, the one before a change), as "quarn, baseline". OUTSIDE_FILES names some of the files
# (their names, apart by spaces) to run only those.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR DIR [RUNS] [RUNS_AT_1GIB]}" && pwd)"
dir="${2:?usage: $0 BUILD_DIR DIR [RUNS] [RUNS_AT_1GIB]}"
runs="${3:-5}"
runs_big="${4:-3}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
MiB=1048576

files=()
for mb in 1 10 50 200; do
    f="$dir/open-$mb.php"
    [ -f "$f" ] || "$build/bench/bench_perf" --generate php $((mb * MiB)) "$f"
    files+=("$f")
done
for mb in 50 200 1024; do
    f="$dir/plain-$mb.txt"
    [ -f "$f" ] || "$build/bench/bench_perf" --generate text $((mb * MiB)) "$f"
    files+=("$f")
done

# Each program as one command: outside_open_key.sh starts it with the file as its argument.
launchers="$(mktemp -d)"
trap 'rm -rf "$launchers"' EXIT
names=(quarn "quarn, no THP")
commands=("$build/quarn" "$launchers/quarn-no-thp")
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$build/bench/no_thp" "$build/quarn" >"$launchers/quarn-no-thp"
if [ -n "${QUARN_BASELINE:-}" ]; then
    names+=("quarn, baseline")
    commands+=("$QUARN_BASELINE")
fi
if command -v scite >/dev/null; then
    names+=(SciTE)
    commands+=("$(command -v scite)")
fi
if command -v geany >/dev/null; then
    mkdir -p "$launchers/geany-config"
    printf '#!/bin/sh\nexec "%s" --new-instance --config="%s" "$@"\n' "$(command -v geany)" \
        "$launchers/geany-config" >"$launchers/geany"
    names+=(Geany)
    commands+=("$launchers/geany")
fi
chmod +x "$launchers"/quarn-no-thp "$launchers"/geany 2>/dev/null || true

# One start: sets key, coloured and peak from the script's summary line.
one_start() {
    local line
    line="$("$here/outside_open_key.sh" "$1" "$2" 1 2>/dev/null | tail -n1)"
    key="$(sed -n 's/^menu open: \([0-9]*\) ms.*/\1/p' <<<"$line")"
    peak="$(sed -n 's/.*peak RSS \([0-9]*\) MiB.*/\1/p' <<<"$line")"
    coloured="$(sed -n 's/.*; coloured \([0-9]*\) ms.*/\1/p' <<<"$line")"
    [ -n "$key" ] || { echo "no figure from $1 on $2: $line" >&2; return 1; }
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# A first start of each program, not counted: its files in the page cache, its configuration made.
for c in "${commands[@]}"; do one_start "$c" "${files[0]}" || true; done

printf '%-14s %-14s %9s %11s %9s  %s\n' file program "key (ms)" "colour (ms)" "RSS (MiB)" "runs (key)"
for f in "${files[@]}"; do
    if [ -n "${OUTSIDE_FILES:-}" ] && [[ " $OUTSIDE_FILES " != *" $(basename "$f") "* ]]; then continue; fi
    n=$runs
    [ "$(stat -c %s "$f")" -lt $((1024 * MiB)) ] || n=$runs_big
    declare -A keys=() colours=() peaks=()
    for ((round = 0; round < n; round++)); do
        count=${#commands[@]}
        for ((i = 0; i < count; i++)); do
            p=$(((i + round) % count))
            if [ "${names[$p]}" = Geany ] && [[ "$f" == *.php ]] &&
                [ "$(stat -c %s "$f")" -gt $((50 * MiB)) ]; then continue; fi
            if one_start "${commands[$p]}" "$f"; then
                keys[$p]+="$key "
                peaks[$p]+="$peak "
                [ -z "$coloured" ] || colours[$p]+="$coloured "
            fi
        done
    done
    for ((p = 0; p < ${#commands[@]}; p++)); do
        [ -n "${keys[$p]:-}" ] || continue
        # shellcheck disable=SC2086
        printf '%-14s %-14s %9s %11s %9s  %s\n' "$(basename "$f")" "${names[$p]}" \
            "$(median ${keys[$p]})" "$([ -n "${colours[$p]:-}" ] && median ${colours[$p]} || echo -)" \
            "$(median ${peaks[$p]})" "${keys[$p]% }"
    done
    unset keys colours peaks
done
