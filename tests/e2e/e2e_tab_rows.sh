#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Twenty-five documents in the window at its starting size (870x640): the tabs wrap into rows
# and every tab can be clicked. Clicks down the left end of the tab strip find the rows, then
# clicks along each row make every tab current in turn: the window's title names all 25 files,
# in document order, each time a click lands on a tab of another row as well. Narrower, the
# window has more rows and still every tab. Screenshots: tab_rows.png, tab_rows_narrow.png.
#   tests/e2e/e2e_tab_rows.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

names=()
for i in $(seq -w 1 25); do
    printf 'file %s\n' "$i" >"$work/f$i.txt"
    names+=("f$i.txt")
done
cd "$work"
e2e_run f01.txt
main="$(wait_window "f01.txt - quarn")"
[ "$(window_size "$main")" = 870x640 ] || fail "the window is $(window_size "$main"), not 870x640"
for name in "${names[@]:1}"; do
    focus "$main"
    keys alt+f o
    dialog="$(wait_window "Open Document")"
    focus "$dialog"
    type_text "$name"
    keys Return
    wait_no_window "Open Document"
    main="$(wait_window "$name - quarn")"
done

# Prints the files the tabs show, as clicks along each row reach them, one a line; the number
# of rows goes to $work/rows.
reach_all_tabs() {
    local width="$1" title="f25.txt - quarn" y x row_tops=() last="" changed=60
    # The tab strip starts under the dock; under the last row the editor takes no click as a
    # tab, and no title changes for longer than a row is high.
    for ((y = 60; y < 560 && y - changed < 45; y += 4)); do
        title="$(click_title "$main" 8 "$y" "$main" "$title")"
        if [ "$title" != "$last" ]; then
            row_tops+=("$y")
            last="$title"
            changed="$y"
        fi
    done
    echo "${#row_tops[@]}" >"$work/rows"
    for y in "${row_tops[@]}"; do
        for ((x = 8; x < width; x += 34)); do
            title="$(click_title "$main" "$x" $((y + 6)) "$main" "$title")"
            echo "${title% - quarn}"
        done
    done | uniq
}

check_every_tab() {
    local reached expected rows
    reached="$(reach_all_tabs "$1")"
    expected="$(printf '%s\n' "${names[@]}")"
    rows="$(cat "$work/rows")"
    [ "$reached" = "$expected" ] || fail "clicks along the $rows rows reached, in this order:
$reached"
    [ "$rows" -ge "$2" ] || fail "the tabs stand in $rows rows, expected at least $2"
    echo "$rows"
}

shot "$main" tab_rows >/dev/null
rows="$(check_every_tab 870 2)"
xdotool windowsize "$main" 400 640
sleep 0.5
shot "$main" tab_rows_narrow >/dev/null
narrow_rows="$(check_every_tab 400 "$((rows + 1))")"
echo "rows: $rows at 870 pixels, $narrow_rows at 400"

focus "$main"
expect_running
keys alt+f x
wait_exit
echo "PASS"
