#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up as a user meets it: the real program on a private X server (Xvfb), timed by the wall
# clock from exec until its window is shown, and until the window answers a key (Alt+F opens
# the File menu). Prints the median of RUNS starts.
#   bench/outside_start.sh PROGRAM [FILE] [RUNS]
# Without FILE the program starts empty. Needs xvfb, xdotool and x11-utils.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/e2e/lib.sh"
file="${2:-}"
runs="${3:-5}"
e2e_start

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Polls (every 10 ms) until the command succeeds, for at most 60 s.
poll() {
    local i
    for ((i = 0; i < 6000; i++)); do
        "$@" && return 0
        sleep 0.01
    done
    fail "gave up waiting for: $*"
}

window_of_program() {
    shown="$(xdotool search --onlyvisible --pid "$quarn_pid" --name ' - quarn$' 2>/dev/null | head -n1)"
    [ -n "$shown" ]
}

popup_shown() {
    [ "$(xdotool search --onlyvisible --pid "$quarn_pid" '' 2>/dev/null | wc -l)" -gt "$1" ]
}

shown_ms=()
answered_ms=()
for ((run = 0; run < runs; run++)); do
    start=$(now_ms)
    if [ -n "$file" ]; then e2e_run "$file"; else e2e_run; fi
    poll window_of_program
    shown_ms+=($(($(now_ms) - start)))
    windows="$(xdotool search --onlyvisible --pid "$quarn_pid" '' 2>/dev/null | wc -l)"
    focus "$shown"
    xdotool key alt+f
    poll popup_shown "$windows"
    answered_ms+=($(($(now_ms) - start)))
    kill "$quarn_pid"
    wait "$quarn_pid" 2>/dev/null || true
    quarn_pid=""
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo "shown: $(median "${shown_ms[@]}") ms, answers a key: $(median "${answered_ms[@]}") ms" \
     "(medians of $runs; all shown: ${shown_ms[*]}; answered: ${answered_ms[*]})"
