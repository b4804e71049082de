#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A big file (150 MiB of PHP, or QUARN_E2E_BIG_MIB) started with: the window takes keys before the colouring of the
# rest of the document has ended, and whatever it shows right after opening is what it shows
# once that colouring has ended: the text at the top, the text at the end after Ctrl+End, and
# fold all (Ctrl+Shift+click in the fold margin), which closes every fold of the file (the
# scroll bar shows how many lines stay). The program says when a colouring ends
# (QUARN_TRACE_COLOURING), so no step waits by the clock for it.
#   tests/e2e/e2e_big_file.sh PROGRAM
source "$(dirname "$0")/lib.sh"
e2e_start
export QUARN_TRACE_COLOURING=1

file="$work/big.php"
# Big enough that its colouring outlasts a shot of the window on a busy machine: the lexers
# colour 50 MiB in about half a second now, less than a shot can take.
mib="${QUARN_E2E_BIG_MIB:-150}"
block='<?php
function f($a) {
    if ($a) { echo "{$a}"; }
    return [1, 2];
}
/* a comment
   } */
?>
<div class="c">
<p>text &amp; more</p>
</div>'
yes "$block" | head -c $((mib * 1024 * 1024)) >"$file" || true

coloured() { grep -q "^quarn: coloured [0-9]* bytes" "$work/quarn.log"; }
wait_coloured() {
    local i
    for ((i = 0; i < E2E_WAIT * 4; i++)); do
        coloured && return 0
        sleep 0.1
    done
    fail "the colouring did not end"
}
start_big() {
    e2e_run "$file"
    main="$(wait_window "big.php - quarn")"
    focus "$main"
}
stop() {
    kill -KILL "$quarn_pid"
    wait "$quarn_pid" 2>/dev/null || true
    quarn_pid=""
}
# The program's CPU time so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$quarn_pid/stat"; }
# A shot of the window once the program has fallen idle (its CPU time the same over 300 ms: the
# screen shows what a busy program has not painted yet) and the window holds still; with "busy"
# after the name, while the program is still colouring, once the window holds still.
settled_shot() {
    local name="$1" i same=0 last now current
    [ "${2:-}" != busy ] || same=6
    last=$(cpu_ticks)
    for ((i = 0; i < E2E_WAIT * 10 && same < 6; i++)); do
        sleep 0.05
        now=$(cpu_ticks)
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    done
    current="$(shot "$main" "$name")"
    for ((i = 0; i < 50; i++)); do
        cp "$current" "$work/previous.xwd"
        sleep 0.1
        current="$(shot "$main" "$name")"
        cmp -s "$current" "$work/previous.xwd" && break
    done
    echo "$current"
}
# Two shots alike but for the caret, which blinks (a bar three pixels wide, a line high).
expect_alike() {
    local differing
    differing="$(picture differ "$1" "$2")"
    [ "$differing" -le 60 ] || fail "$3: $differing pixels differ from the window coloured to the end"
}
fold_all() {
    local height
    height="$(window_size "$main")"
    height="${height#*x}"
    # The fold margin lies 48 to 62 pixels from the text area's left, which is the window's.
    xdotool mousemove --window "$main" 55 $((height / 2)) keydown ctrl+shift click 1 keyup ctrl+shift
}

# Every step that needs the colouring ended is taken while it is still under way.
still_colouring() { coloured && fail "the colouring had ended before $1" || true; }

# Fold all right after opening.
start_big
still_colouring "fold all"
fold_all
wait_coloured
folded_now="$(settled_shot folded-now)"
stop

# A key right after the window showed lands before the colouring has ended (File > Save, which
# follows it, has written it first).
start_big
keys Z alt+f s
for ((i = 0; i < E2E_WAIT; i++)); do
    [ "$(head -c 1 "$file")" = Z ] && break
    sleep 0.1
done
[ "$(head -c 1 "$file")" = Z ] || fail "the key typed at once did not land"
still_colouring "the key was taken"
stop
yes "$block" | head -c $((mib * 1024 * 1024)) >"$file" || true

# Right after opening: the top as first painted, then the end. The shot waits for the window to
# hold still, which on a busy machine can outlast the colouring: then the shot proves nothing,
# and the step is taken again (three times at most).
for ((attempt = 1; ; attempt++)); do
    start_big
    top_now="$(settled_shot top-now busy)"
    coloured || break
    [ "$attempt" -lt 3 ] || still_colouring "the first paint was shot"
    stop
done
keys ctrl+End
wait_coloured
end_now="$(settled_shot end-now)"
stop

# The same once the colouring has ended by itself.
start_big
wait_coloured
expect_alike "$top_now" "$(settled_shot top-coloured)" "the top right after opening"
keys ctrl+End
expect_alike "$end_now" "$(settled_shot end-coloured)" "the end right after opening"
keys ctrl+Home
fold_all
expect_alike "$folded_now" "$(settled_shot folded-coloured)" "fold all right after opening"
stop
echo "PASS"
