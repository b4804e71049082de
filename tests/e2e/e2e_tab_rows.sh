#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Eleven, then twenty-five documents in the window at its starting size (870x640): the tabs wrap
# into rows, and the row holding the current tab stands next to the page, so that the current
# tab covers no other; the other rows keep their order above it. Each tab is made current in
# turn (Alt+1, then Next): every time the tab strip shows all the labels' text (as many dark
# pixels as any other turn, within what the raised current tab changes). Clicks reach every
# tab, in document order: a click on the next row's first tab brings that row down, then clicks
# along the bottom row reach its tabs. Narrower, the window has more rows and still every tab.
# Screenshots: tab_rows_*.png.
#   tests/e2e/e2e_tab_rows.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start

# The tab strip starts under the toolbar row; each row of tabs is this high.
readonly STRIP_TOP=57 ROW=26

names=()
for i in $(seq -w 1 25); do
    printf 'x' >"$work/file-$i.txt"
    names+=("file-$i.txt")
done
e2e_run "$work/file-01.txt"
main="$(wait_window "file-01.txt - quarn")"
[ "$(window_size "$main")" = 870x640 ] || fail "the window is $(window_size "$main"), not 870x640"

open_up_to() {
    local name
    for name in "${names[@]:$1:$(($2 - $1))}"; do
        focus "$main"
        keys alt+f o
        dialog="$(wait_window "Open Document")"
        focus "$dialog"
        type_text "$work/$name"
        keys Return
        wait_no_window "Open Document"
        main="$(wait_window "$name - quarn")"
    done
    focus "$main"
}

# What a shot of the window WIDTH pixels wide shows of the tab strip, "INK ROWS": the dark
# pixels (text) of the tab strip and the page but for the caret's place at the start of the
# first line, which blinks; and how many rows of tabs there are, the bands under the toolbar row
# with text right of the page's line numbers (the page's first line has none there).
strip() {
    local shot="$1" width="$2" n=0 areas=() ink=() left right
    for ((n = 0; n < 20; n++)); do areas+=(75 $((STRIP_TOP + n * ROW)) $((width - 75)) "$ROW"); done
    mapfile -t ink < <(picture ink "$shot" 0 "$STRIP_TOP" 55 540 75 "$STRIP_TOP" $((width - 75)) 540 "${areas[@]}")
    left="${ink[0]}" right="${ink[1]}"
    for ((n = 0; n < 20 && ${ink[$((n + 2))]} > 5; n++)); do :; done
    echo "$((left + right)) $n"
}

# Makes each of the COUNT tabs current in turn and checks that every label shows.
each_current() {
    local count="$1" width="$2" k shot least=999999 most=0 value rows
    local -a inks=()
    keys alt+1
    for ((k = 1; k <= count; k++)); do
        main="$(wait_window "${names[$((k - 1))]} - quarn")"
        sleep 0.2
        shot="$(shot "$main" "tab_rows_${count}_$k")"
        read -r value rows <<<"$(strip "$shot" "$width")"
        inks+=("$value")
        ((value < least)) && least="$value"
        ((value > most)) && most="$value"
        [ "$k" = "$count" ] || keys ctrl+f
    done
    # A label is some 150 dark pixels; what a turn shows more or less than another without a
    # label covered (the current tab drawn raised) is some 20.
    ((most - least <= 40)) ||
        fail "with $count tabs the strip's text varies from $least to $most dark pixels as each tab is current: ${inks[*]}"
    echo "$rows"
}

# Clicks reach every tab in document order: prints the files shown, one a line.
reach_all_tabs() {
    local rows="$1" width="$2" title x r bottom=$((STRIP_TOP + (rows - 1) * ROW + ROW / 2))
    title="$(icccm_title "$main")"
    for ((r = 0; r < rows; r++)); do
        # With row r - 1 at the bottom, row r stands where row r - 1 stood in document order.
        title="$(click_title "$main" 8 $((STRIP_TOP + (r > 0 ? r - 1 : 0) * ROW + ROW / 2)) "$main" "$title")"
        echo "${title% - quarn}"
        for ((x = 8; x < width; x += 34)); do
            title="$(click_title "$main" "$x" "$bottom" "$main" "$title")"
            echo "${title% - quarn}"
        done
    done | uniq
}

check_clicks() {
    local count="$1" width="$2" rows="$3" reached expected
    # The last tab current: its row, the last one in document order, is at the bottom, and the
    # first row on top.
    keys alt+9
    for ((k = 9; k < count; k++)); do keys ctrl+f; done
    main="$(wait_window "${names[$((count - 1))]} - quarn")"
    reached="$(reach_all_tabs "$rows" "$width")"
    expected="$(printf '%s\n' "${names[@]:0:$count}")"
    [ "$reached" = "$expected" ] || fail "clicks along the $rows rows of $count tabs reached, in this order:
$reached"
}

open_up_to 1 11
rows="$(each_current 11 870)"
[ "$rows" -ge 2 ] || fail "11 tabs stand in $rows rows, expected at least 2"
check_clicks 11 870 "$rows"
open_up_to 11 25
rows="$(each_current 25 870)"
[ "$rows" -ge 3 ] || fail "25 tabs stand in $rows rows, expected at least 3"
check_clicks 25 870 "$rows"
xdotool windowsize "$main" 400 640
sleep 0.5
narrow_rows="$(each_current 25 400)"
[ "$narrow_rows" -gt "$rows" ] || fail "at 400 pixels the 25 tabs stand in $narrow_rows rows, at 870 in $rows"
check_clicks 25 400 "$narrow_rows"
echo "rows: $rows at 870 pixels, $narrow_rows at 400"

focus "$main"
expect_running
keys alt+f x
wait_exit
echo "PASS"
