# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end tests: a private virtual X server, the real program on it, real key
# events through the XTEST extension, and waits that poll with a deadline.
#
# A test sources this file with the program's path as $1, calls e2e_start, and then drives the
# program. Everything started here is ended on exit, whatever the way out.
set -euo pipefail

# Exit code CTest counts as "skipped": only used when no X server can be started here.
readonly E2E_SKIP=77
# Longest wait for anything to show, go away or end, in tenths of a second.
readonly E2E_WAIT=300

program="${1:?usage: $0 PROGRAM}"
work=""
xvfb_pid=""
weston_pid=""
wm_pid=""
quarn_pid=""

# A test's own clean-up calls it last, with the status to end with.
e2e_cleanup() {
    local rc="${1:-$?}"
    # The program first, so that it does not see its display go away; killed, as SIGTERM closes
    # its window the normal way, which asks about changed documents.
    if [ -n "$quarn_pid" ]; then kill -KILL "$quarn_pid" 2>/dev/null || true; wait "$quarn_pid" 2>/dev/null || true; fi
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; fi
    [ -n "$work" ] && rm -rf "$work"
    # The private bus's runtime directory (e2e_accessibility_bus).
    case "${QUARN_E2E_PRIVATE_BUS:-}" in /*) rm -rf "$QUARN_E2E_PRIVATE_BUS" ;; esac
    exit "$rc"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$xvfb_pid" ]; then
        echo "--- windows shown:" >&2
        local w name
        for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            name="$(xdotool getwindowname "$w" 2>/dev/null || true)"
            echo "  $w \"$name\"" >&2
        done
    fi
    if [ -s "$work/quarn.log" ]; then echo "--- program output:" >&2; cat "$work/quarn.log" >&2; fi
    if [ -s "$work/xvfb.log" ]; then echo "--- Xvfb output:" >&2; cat "$work/xvfb.log" >&2; fi
    if [ -s "$work/wm.log" ]; then echo "--- window manager output:" >&2; tail -n 30 "$work/wm.log" >&2; fi
    if [ -s "$work/weston.log" ]; then echo "--- weston output:" >&2; tail -n 30 "$work/weston.log" >&2; fi
    exit 1
}

# A fresh virtual screen on a display number nobody uses (Xvfb picks it itself), and a temporary
# directory for the test's files ($work). E2E_SCREEN sets the screen's size (WIDTHxHEIGHT).
e2e_start() {
    [ -x "$program" ] || fail "no program at $program"
    local tool
    for tool in xdotool xprop; do
        command -v "$tool" >/dev/null || fail "$tool is missing (packages xdotool, x11-utils)"
    done
    if ! command -v Xvfb >/dev/null; then
        echo "SKIP: Xvfb is not installed (package xvfb)" >&2
        exit "$E2E_SKIP"
    fi
    work="$(mktemp -d "${TMPDIR:-/tmp}/quarn-e2e.XXXXXX")"
    exec 3>"$work/display"
    # -noreset: by default the server resets whenever its last client leaves, as between two
    # runs of the program, and a program connecting meanwhile can be turned away.
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1120x820}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    local i
    for ((i = 0; i < E2E_WAIT; i++)); do
        [ -s "$work/display" ] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            xvfb_pid=""
            echo "SKIP: Xvfb could not start:" >&2
            cat "$work/xvfb.log" >&2
            exit "$E2E_SKIP"
        fi
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "SKIP: Xvfb gave no display" >&2; cat "$work/xvfb.log" >&2; exit "$E2E_SKIP"; }
    export DISPLAY=":$(head -n1 "$work/display")"
}

# A window manager on the X server just started (openbox, with its own default settings and no
# session manager), as a desktop user has one: it decorates, places and focuses windows, and
# moves them when the program asks it to. Skips where openbox is missing.
e2e_start_wm() {
    if ! command -v openbox >/dev/null; then
        echo "SKIP: openbox is not installed (package openbox)" >&2
        exit "$E2E_SKIP"
    fi
    # No session bus: openbox would start none of its own, but a test's private one stays the
    # program's.
    env -u DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME="$work/wm-config" openbox --sm-disable \
        >"$work/wm.log" 2>&1 &
    wm_pid=$!
    local i
    for ((i = 0; i < E2E_WAIT; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
        kill -0 "$wm_pid" 2>/dev/null || { wm_pid=""; fail "the window manager could not start"; }
        sleep 0.1
    done
    fail "the window manager did not start"
}

# A headless Wayland compositor (weston) beside the X server, on a socket of its own in a private
# runtime directory ($work/runtime); $wayland_socket names it. Skips where weston is missing or
# cannot start, as for Xvfb.
e2e_start_wayland() {
    if ! command -v weston >/dev/null; then
        echo "SKIP: weston is not installed (package weston)" >&2
        exit "$E2E_SKIP"
    fi
    mkdir -p -m 700 "$work/runtime"
    wayland_socket=quarn-e2e
    # --no-config: no weston.ini of the machine's; --idle-time=0: the screen never locks.
    XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --socket="$wayland_socket" \
        --no-config --idle-time=0 >"$work/weston.log" 2>&1 &
    weston_pid=$!
    local i
    for ((i = 0; i < E2E_WAIT; i++)); do
        [ -S "$work/runtime/$wayland_socket" ] && return
        if ! kill -0 "$weston_pid" 2>/dev/null; then
            weston_pid=""
            echo "SKIP: weston could not start:" >&2
            cat "$work/weston.log" >&2
            exit "$E2E_SKIP"
        fi
        sleep 0.1
    done
    echo "SKIP: weston made no socket" >&2
    cat "$work/weston.log" >&2
    exit "$E2E_SKIP"
}

# What every start of the program takes out of the environment and puts in (as env arguments in
# $isolation), cutting it off from the desktop the tests may run in:
# - Qt's own widget dialogs: no desktop is named and the platform theme is Qt's generic one, so
#   no theme plugin (GTK's, say) can put a native file dialog in place of QFileDialog;
# - no session bus (an address where none listens): the menu bar stays in the window instead of
#   going to a desktop's global menu, and the accessibility bridge stays off; a test that wants
#   the bridge names its own private bus in E2E_SESSION_BUS;
# - a private runtime directory;
# - no platform, session type or compositor of the caller's;
# - in the sanitizer build on Qt 6.8 and later, the leak suppressions of what Qt itself leaves
#   at exit (lsan.supp), with whole stacks at each allocation so that they can be matched
#   through Qt's libraries.
set_isolation() {
    mkdir -p -m 700 "$work/runtime"
    isolation=(-u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION
               -u GNOME_DESKTOP_SESSION_ID -u WAYLAND_DISPLAY -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORM
               -u XDG_SESSION_TYPE QT_QPA_PLATFORMTHEME=generic
               DBUS_SESSION_BUS_ADDRESS="${E2E_SESSION_BUS:-unix:path=$work/no-session-bus}" XDG_RUNTIME_DIR="$work/runtime")
    # Only from Qt 6.8 on: whole stacks slow every allocation, and Qt 6.4 leaves nothing.
    local core
    # A launcher script is no binary: ldd fails on it, which must not end the caller.
    core=$(ldd "$program" 2>/dev/null | awk '/libQt6Core\.so/ { print $3 }' || true)
    case "$(readlink -f "$core")" in
        *.so.6.[0-7].*) ;;
        *) isolation+=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
                       LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp") ;;
    esac
}

# Starts the program with the given arguments on the X server just started.
e2e_run() {
    set_isolation
    env "${isolation[@]}" QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/quarn.log" 2>&1 &
    quarn_pid=$!
}

# Starts the program with the given arguments as a desktop session of TYPE (wayland or x11)
# starts it, with no platform forced: a Wayland session names its compositor and has an X server
# beside it (XWayland), an X11 session has the X server alone. WAYLAND_DEBUG=1 writes every
# Wayland request the program makes to its log, $work/quarn.log.
e2e_run_session() {
    local type="$1"
    shift
    local compositor=()
    # In the sanitizer build, no leak check on Wayland: Qt's Wayland plugin and Mesa leave
    # allocations at exit, some in a driver already unloaded that no suppression can name. The
    # program's own leaks are checked in its X11 and headless runs.
    [ "$type" != wayland ] ||
        compositor=(WAYLAND_DISPLAY="$wayland_socket" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
    set_isolation
    env "${isolation[@]}" XDG_SESSION_TYPE="$type" "${compositor[@]}" WAYLAND_DEBUG=1 \
        "$program" "$@" >"$work/quarn.log" 2>&1 &
    quarn_pid=$!
}

# Runs the tests' second X client (tests/e2e/e2e_helper.cpp, named by E2E_HELPER): a drag
# source, a reader of the screen's pixels. It is a tool, not the program under test: in the
# sanitizer build, what Qt's X11 plugin leaves allocated at its exit is no failure.
e2e_helper() {
    [ -x "${E2E_HELPER:-}" ] || fail "E2E_HELPER names no helper program"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$E2E_HELPER" "$@"
}

# The xdotool pattern that matches exactly TITLE.
title_pattern() {
    printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
}

# The ICCCM title (WM_NAME) of a window, which Qt sets to the title exactly as the program gave
# it; empty when the window has gone.
icccm_title() {
    xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z_0-9]*) = "\(.*\)"$/\1/p'
}

# Prints the id of a shown window whose title is exactly TITLE; false where none is shown.
# xdotool searches WM_NAME, ignoring case; xprop then reads it for the exact comparison.
shown_window() {
    local title="$1" w
    for w in $(xdotool search --onlyvisible --name "$(title_pattern "$title")" 2>/dev/null || true); do
        if [ "$(icccm_title "$w")" = "$title" ]; then
            echo "$w"
            return
        fi
    done
    return 1
}

# Prints the id of the shown window whose title is TITLE, once there is one.
wait_window() {
    local title="$1" i
    for ((i = 0; i < E2E_WAIT; i++)); do
        shown_window "$title" && return
        [ -z "$quarn_pid" ] || kill -0 "$quarn_pid" 2>/dev/null || fail "the program ended while waiting for \"$title\""
        sleep 0.1
    done
    fail "no window titled \"$title\" showed"
}

# The requests the program made on its xdg_toplevel objects (Wayland's top-level windows), as
# WAYLAND_DEBUG traced them in its log: one a line, e.g. set_title("x.php - quarn"). The trace
# writes an object as xdg_toplevel@15 up to Debian 12's libwayland, and as xdg_toplevel#15 after
# the name of its event queue ("{Default Queue}") from Debian 13's on.
toplevel_requests() {
    sed -n 's/^\[ *[0-9.]*\] *\({[^}]*} *\)\?-> xdg_toplevel[@#][0-9]*\.\(set_[a-z_]*(.*)\)$/\2/p' "$work/quarn.log"
}

# Succeeds when a Wayland top-level window of the program was given the title TITLE and a
# surface was drawn into (a buffer attached) after that.
toplevel_drawn() {
    awk -v want=".set_title(\"$1\")" '
        /-> xdg_toplevel[@#]/ && substr($0, length($0) - length(want) + 1) == want { titled = 1 }
        titled && /-> wl_surface[@#][0-9]+\.attach\(wl_buffer[@#]/ { drawn = 1 }
        END { exit !drawn }' "$work/quarn.log"
}

# Waits until toplevel_drawn TITLE.
wait_toplevel() {
    local i
    for ((i = 0; i < E2E_WAIT; i++)); do
        toplevel_drawn "$1" && return
        [ -z "$quarn_pid" ] || kill -0 "$quarn_pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
        sleep 0.1
    done
    fail "no Wayland window titled \"$1\" was drawn"
}

# Prints the id of a shown window titled TITLE other than the window OLD, once there is one.
wait_other_window() {
    local title="$1" old="$2" w i
    for ((i = 0; i < E2E_WAIT; i++)); do
        for w in $(xdotool search --onlyvisible --name "$(title_pattern "$title")" 2>/dev/null || true); do
            if [ "$w" != "$old" ] && [ "$(icccm_title "$w")" = "$title" ]; then
                echo "$w"
                return
            fi
        done
        expect_running
        sleep 0.1
    done
    fail "no second window titled \"$title\" showed"
}

# Waits until no window titled TITLE is shown any more.
wait_no_window() {
    local title="$1" i
    for ((i = 0; i < E2E_WAIT; i++)); do
        xdotool search --onlyvisible --name "$(title_pattern "$title")" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window titled \"$title\" stayed"
}

# Checks that the title a window manager shows for WINDOW (_NET_WM_NAME, where Qt may add
# to the program's title) is exactly TITLE.
expect_shown_title() {
    local shown
    shown="$(xdotool getwindowname "$1" 2>/dev/null || true)"
    [ "$shown" = "$2" ] || fail "window $1 shows the title \"$shown\" instead of \"$2\""
}

# Checks that DIALOG was made by the same Qt client as the main window MAIN (both name the same
# client leader window): a desktop's native dialog would be a client of its own.
expect_qt_dialog() {
    local main_leader dialog_leader
    main_leader="$(xprop -id "$1" WM_CLIENT_LEADER 2>/dev/null || true)"
    dialog_leader="$(xprop -id "$2" WM_CLIENT_LEADER 2>/dev/null || true)"
    [ -n "$main_leader" ] && [ "${main_leader#*#}" = "${dialog_leader#*#}" ] ||
        fail "the dialog is not the program's own (client leader \"$dialog_leader\", the window's \"$main_leader\")"
}

# Checks that the program is still running.
expect_running() {
    kill -0 "$quarn_pid" 2>/dev/null || fail "the program ended"
}

# Without a window manager nothing gives a new window the keyboard: the test does.
focus() {
    timeout 10 xdotool windowfocus --sync "$1" || fail "could not give window $1 the focus"
}

# Real key presses (xdotool's key names: alt+f, Return, Escape...), sent to the focused window.
keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
}

# Types TEXT as real key presses; a line break is pressed as the Return key (xdotool would
# send Linefeed, which the editor does not take for a line break).
type_text() {
    local line first=1
    while IFS= read -r line || [ -n "$line" ]; do
        [ "$first" = 1 ] || keys Return
        first=0
        [ -z "$line" ] || xdotool type --clearmodifiers --delay 30 -- "$line"
    done <<<"$1"
}

# Saves the current document as PATH through File > Save As, typed into the dialog, and prints
# the main window's id once its caption names the file.
save_as() {
    local dialog
    keys alt+f a
    dialog="$(wait_window "Save Document As")"
    focus "$dialog"
    type_text "$1"
    keys Return
    wait_no_window "Save Document As"
    wait_window "$(basename "$1") - quarn"
}

# Waits for the program to end and checks its exit code is 0.
wait_exit() {
    local i rc
    for ((i = 0; i < E2E_WAIT; i++)); do
        kill -0 "$quarn_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$quarn_pid" 2>/dev/null && fail "the program did not end"
    rc=0
    wait "$quarn_pid" || rc=$?
    quarn_pid=""
    [ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
}

# Compares FILE's bytes with the bytes printf makes of FORMAT.
expect_bytes() {
    local file="$1" format="$2" n=0
    printf "$format" >"$work/expected"
    # A save runs after the key that asked for it: give it time to finish.
    while ! cmp -s "$file" "$work/expected" && [ $n -lt $E2E_WAIT ]; do
        sleep 0.1
        n=$((n + 1))
    done
    [ -f "$file" ] || fail "$file was not written"
    if ! cmp -s "$file" "$work/expected"; then
        echo "--- $file holds:" >&2
        od -c "$file" | head -n 20 >&2
        echo "--- expected:" >&2
        od -c "$work/expected" >&2
        fail "$file does not hold the expected bytes"
    fi
}

# Screenshots: a window as the X server holds it (xwd), written as NAME.png into
# $QUARN_E2E_SHOTS (default: e2e-shots in the current directory, the build's tests folder under
# CTest) for a person to look at; the xwd file stays in $work for tests/e2e/picture.py.
shot() {
    local window="$1" name="$2" dir="${QUARN_E2E_SHOTS:-$PWD/e2e-shots}"
    command -v xwd >/dev/null || fail "xwd is missing (package x11-apps)"
    xwd -silent -id "$window" >"$work/$name.xwd" || fail "could not take a screenshot of window $window"
    mkdir -p "$dir"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/picture.py" png "$work/$name.xwd" "$dir/$name.png"
    echo "$work/$name.xwd"
}

# Asks tests/e2e/picture.py about a screenshot: picture QUESTION SHOT.xwd [ARGS...].
picture() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/picture.py" "$@"
}

# Width and height of a window, "WIDTHxHEIGHT".
window_size() {
    xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*x[0-9]*\)$/\1/p'
}

# Clicks at X,Y of WINDOW and prints the main window MAIN's title once the click has been
# taken: the first title other than BEFORE within a moment, or BEFORE when it stays.
click_title() {
    local window="$1" x="$2" y="$3" main="$4" before="$5" title i
    xdotool mousemove --window "$window" "$x" "$y" click 1
    for ((i = 0; i < 2; i++)); do
        title="$(icccm_title "$main")"
        [ "$title" = "$before" ] || break
        sleep 0.04
    done
    echo "$title"
}

# Ids of the shown windows titled TITLE.
shown_windows() {
    xdotool search --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null || true
}

# The first value of an X window property as xprop prints it (after "= "), empty when unset.
xprop_value() {
    xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= //p' | head -n1
}

# For tests that read the program over the accessibility bus (expect_box_text, a screen
# reader's view): runs the calling script again on a private session bus of its own, with Qt's
# bridge to the accessibility bus on. Call it first, with the script's arguments.
e2e_accessibility_bus() {
    if [ -z "${QUARN_E2E_PRIVATE_BUS:-}" ]; then
        command -v dbus-run-session >/dev/null || fail "dbus-run-session is missing (package dbus-bin)"
        # A runtime directory of its own: the accessibility bus puts its socket there, and
        # elsewhere (~/.cache/at-spi) shares one name with every other test's.
        local runtime
        runtime="$(mktemp -d "${TMPDIR:-/tmp}/quarn-e2e-bus.XXXXXX")"
        exec env QUARN_E2E_PRIVATE_BUS="$runtime" XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$0" "$@"
    fi
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (packages python3-pyatspi, at-spi2-core)"
    export E2E_SESSION_BUS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Checks that the window titled TITLE holds a label saying exactly TEXT, as a screen reader
# reads it (tests/e2e/box_text.py; the script called e2e_accessibility_bus).
expect_box_text() {
    local title="$1" text="$2" said
    said="$(timeout 60 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/box_text.py" "$title")" ||
        fail "could not read the \"$title\" box"
    grep -qxF -- "$text" <<<"$said" || fail "the \"$title\" box says \"$said\" instead of \"$text\""
}

# The lost-update question the program asks before writing over another program's change of
# the file NAME.
changed_question() {
    printf 'The file "%s" has been changed by another program since it was opened or saved here. Replace it with this document?' "$1"
}

# Waits for the box titled TITLE and prints its id; fails at once where FILE no longer holds
# the bytes printf makes of FORMAT [ARGS...], as when the program wrote without asking.
wait_question() {
    local title="$1" file="$2" format="$3" i
    printf "$format" "${@:4}" >"$work/unchanged"
    for ((i = 0; i < E2E_WAIT; i++)); do
        cmp -s "$file" "$work/unchanged" || fail "$file was written without the \"$title\" box: it holds $(od -c "$file" | head -n 3)"
        shown_window "$title" && return
        expect_running
        sleep 0.1
    done
    fail "no box titled \"$title\" showed"
}
