#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening a file until the editor answers a key, as a user meets it: PROGRAM started with FILE on
# a private X server (Xvfb), timed by the wall clock from exec until Alt+F has opened its File
# menu, and then until the process falls idle (its CPU time unchanged for 300 ms: a menu can
# open before the text behind it is painted), with the CPU time it used by then, and its peak
# resident memory. Works for any editor with a File menu on Alt+F (this program, or a peer to
# compare with). For this program also until the whole document was coloured (it prints the
# time when asked to with QUARN_TRACE_COLOURING). Prints the medians of RUNS starts.
# With --key-at-end, what one key typed at the end of the file costs instead: the file opened and
# the caret moved to its end (Ctrl+End), each followed by idle; then one "x", timed until idle.
# With --key-at-line-end N the same at the end of line N (from 1: Ctrl+Home, Down N-1 times,
# End), where other long lines around it stay in view.
#   bench/outside_open_key.sh [--key-at-end | --key-at-line-end N] PROGRAM FILE [RUNS]
# Needs xvfb, xdotool and x11-utils.
set -euo pipefail
key_at_end=false
key_line=""
if [ "${1:-}" = "--key-at-end" ]; then key_at_end=true; shift; fi
if [ "${1:-}" = "--key-at-line-end" ]; then key_at_end=true; key_line="${2:?line number}"; shift 2; fi
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/e2e/lib.sh"
file="${2:?usage: $0 PROGRAM FILE [RUNS]}"
runs="${3:-5}"
e2e_start
export QUARN_TRACE_COLOURING=1

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{print int(($14 + $15) * 1000 / t)}' "/proc/$quarn_pid/stat"; }

poll() {
    local i
    for ((i = 0; i < 12000; i++)); do
        "$@" && return 0
        sleep 0.01
    done
    fail "gave up waiting for: $*"
}

# The editor's main window: the one whose title names the file (a toolkit may show helper
# windows without a title first).
main_window() {
    shown="$(xdotool search --onlyvisible --pid "$quarn_pid" --name "$(basename "$file" | sed 's/[][\.*^$+?(){}|]/\\&/g')" 2>/dev/null | head -n1)"
    [ -n "$shown" ]
}

popup_shown() {
    [ "$(xdotool search --onlyvisible --pid "$quarn_pid" '' 2>/dev/null | wc -l)" -gt "$1" ]
}

# Waits until the process falls idle: its CPU time, read every 50 ms, the same six times
# running. Sets last (its CPU time then) and idle_since (the wall clock when it last changed).
wait_idle() {
    local same=0 now
    last=$(cpu_ms); idle_since=$(now_ms)
    while ((same < 6)); do
        sleep 0.05
        now=$(cpu_ms)
        if ((now == last)); then same=$((same + 1)); else same=0; last=$now; idle_since=$(now_ms); fi
    done
}

if $key_at_end; then
    wall=()
    cpu=()
    for ((run = 0; run < runs; run++)); do
        e2e_run "$file"
        poll main_window
        timeout 10 xdotool windowfocus --sync "$shown" 2>/dev/null || true
        wait_idle
        if [ -n "$key_line" ]; then
            xdotool key ctrl+Home
            if ((key_line > 1)); then xdotool key --repeat $((key_line - 1)) --delay 20 Down; fi
            xdotool key End
        else
            xdotool key ctrl+End
        fi
        wait_idle
        before=$last
        start=$(now_ms)
        xdotool type x
        wait_idle
        wall+=($((idle_since - start)))
        cpu+=($((last - before)))
        # The document now has changes: asked to end, the editor would ask whether to save them.
        kill -KILL "$quarn_pid"
        wait "$quarn_pid" 2>/dev/null || true
        quarn_pid=""
    done
    median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
    echo "one key at the end${key_line:+ of line $key_line}: wall $(median "${wall[@]}") ms, CPU $(median "${cpu[@]}") ms" \
         "(medians of $runs; wall: ${wall[*]}; CPU: ${cpu[*]})"
    exit 0
fi

# The program's peak resident memory so far, in MiB.
peak_mib() { awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$quarn_pid/status"; }
# When the document of size bytes was coloured to its end, in ms from start; empty when the
# program said nothing of it.
coloured_ms() {
    awk -v size="$1" -v start="$2" '$1 == "quarn:" && $2 == "coloured" && $3 == size {print $6 - start; exit}' \
        "$work/quarn.log"
}

size=$(stat -c %s "$file")
answered=()
wall=()
cpu=()
peak=()
coloured=()
for ((run = 0; run < runs; run++)); do
    start=$(now_ms)
    e2e_run "$file"
    poll main_window
    windows="$(xdotool search --onlyvisible --pid "$quarn_pid" '' 2>/dev/null | wc -l)"
    timeout 10 xdotool windowfocus --sync "$shown" 2>/dev/null || true
    xdotool key alt+f
    poll popup_shown "$windows"
    answered+=($(($(now_ms) - start)))
    wait_idle
    wall+=($((idle_since - start)))
    cpu+=($last)
    peak+=($(peak_mib))
    done_at="$(coloured_ms "$size" "$start")"
    [ -z "$done_at" ] || coloured+=("$done_at")
    kill -KILL "$quarn_pid"
    wait "$quarn_pid" 2>/dev/null || true
    quarn_pid=""
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
coloured_text=""
if ((${#coloured[@]} > 0)); then
    coloured_text="; coloured $(median "${coloured[@]}") ms"
fi
echo "menu open: $(median "${answered[@]}") ms; idle after: wall $(median "${wall[@]}") ms," \
     "CPU $(median "${cpu[@]}") ms; peak RSS $(median "${peak[@]}") MiB$coloured_text" \
     "(medians of $runs; menu: ${answered[*]}; wall: ${wall[*]}; CPU: ${cpu[*]};" \
     "peak: ${peak[*]}${coloured_text:+; coloured: ${coloured[*]}})"
