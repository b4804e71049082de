#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under a virtual X server with a small PHP file open and writes a
# PNG of the screen, so that a person can look at the window, its menus, toolbars and
# pictures.
#
#   tests/screenshot.sh [OUTPUT.png] [ACTION...]
#
# Each ACTION is done with xdotool once the window shows: a key (alt+v opens the View menu)
# or click:X,Y, a click at that point of the window (click:372,38 opens the Highlighter
# drop-down).
# QUARN_BUILD_DIR names the build directory (default: build).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
out="$(realpath -m "${1:-quarn-screenshot.png}")"
shift || true
program="$root/${QUARN_BUILD_DIR:-build}/quarn"
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
quarn_pid=""
cleanup() {
    [ -n "$quarn_pid" ] && kill "$quarn_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses: Xvfb picks it and writes it to a file descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1120x820x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

cat >"$work/index.php" <<'PHP'
<?php
// A small page to look at.
function greet($name) {
    if ($name == "") {
        return "Hello, world!";
    }
    return "Hello, " . $name . "!";
}
?>
<html>
<body>
<p><?php echo greet("quarn"); ?></p>
</body>
</html>
PHP

QT_QPA_PLATFORM=xcb "$program" "$work/index.php" >"$work/quarn.log" 2>&1 &
quarn_pid=$!
window=""
for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --name 'index\.php - quarn' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    kill -0 "$quarn_pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$work/quarn.log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "the window did not show" >&2; cat "$work/quarn.log" >&2; exit 1; }

# Without a window manager the window must be given the focus for keys to reach it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
for action in "$@"; do
    case "$action" in
    click:*)
        xy="${action#click:}"
        xdotool mousemove --window "$window" "${xy%,*}" "${xy#*,}" click 1
        ;;
    *) xdotool key --clearmodifiers "$action" ;;
    esac
done
# Let the program paint what it just showed.
sleep 1
import -window root "$out"
echo "$out"
