#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the running editor as a screen reader does, over the accessibility bus (AT-SPI): the
# text around a caret at the end of the text, offsets past the end and reversed, the names of
# the text and of every check box, what a switch of documents tells, and where the menu bar's
# titles are once the window is too narrow for them on one line. Keys go to the focused window through xdotool.
#   atspi_reader.py FILE WINDOW   (the file the program shows, the main window's X id)
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

WAIT = 30  # seconds


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message, got=None):
    if not condition:
        fail(message + ("" if got is None else ": got %r" % (got,)))


def pump(seconds, until=lambda: False):
    """Lets events arrive for a while, or until the condition holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end and not until():
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)
    return until()


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "60", *names], check=True)


def nodes(node, depth=0):
    yield node
    if depth < 30:
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from nodes(child, depth + 1)


def find_program():
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "quarn":
                editors = [n for n in nodes(app) if n.getRole() in
                           (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_DOCUMENT_TEXT)
                           and n.getState().contains(pyatspi.STATE_MULTI_LINE)]
                if editors:
                    return app, editors[0]
        time.sleep(0.2)
    fail("the program's editor never showed on the accessibility bus")


def selected_tabs(app):
    tabs = [n for n in nodes(app) if n.getRole() == pyatspi.ROLE_PAGE_TAB]
    return [t.name for t in tabs if t.getState().contains(pyatspi.STATE_SELECTED)], len(tabs)


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        expected = f.read()
    app, editor = find_program()
    # The text is named after its document; every check box has a name.
    check(editor.name == "a.txt", "the text is named after its document", editor.name)
    unnamed = [n for n in nodes(app) if n.getRole() == pyatspi.ROLE_CHECK_BOX and not n.name]
    check(not unnamed, "no check box is without a name", [n.parent.name for n in unnamed])
    text = editor.queryText()
    n = text.characterCount
    check(n == len(expected), "the character count is the text's", n)
    check(text.getText(0, -1) == expected, "the whole text reads back", text.getText(0, -1))

    # The caret at the end of the text, and what a reader asks about it.
    check(text.setCaretOffset(n), "the caret goes to the end")
    pump(0.5)
    check(text.caretOffset == n, "the caret is at the end", text.caretOffset)
    check(text.getText(n, n + 1) == "", "no character after the end", text.getText(n, n + 1))
    check(text.getText(n - 1, n + 1) == expected[-1], "the last character, asked past the end",
          text.getText(n - 1, n + 1))
    check(text.getText(5, 3) == expected[3:5], "reversed ends are ordered", text.getText(5, 3))
    check(text.getText(0, n + 4) == expected, "a range past the end gives the text up to it",
          text.getText(0, n + 4))
    text.getRangeExtents(2, n + 4, pyatspi.DESKTOP_COORDS)
    text.getCharacterExtents(n, pyatspi.DESKTOP_COORDS)
    at_end = text.getTextAtOffset(n, pyatspi.TEXT_BOUNDARY_CHAR)
    check(tuple(at_end) == ("", -1, -1), "no character at the end", at_end)
    last_line = expected[expected.rfind("\n") + 1:]
    line = text.getTextAtOffset(n, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(tuple(line) == (last_line, n - len(last_line), n), "the line at the end is the last",
          line)
    accented = expected.index("\u00e9")
    check(tuple(text.getTextAtOffset(accented, pyatspi.TEXT_BOUNDARY_CHAR)) ==
          ("\u00e9", accented, accented + 1), "a two-byte character reads whole")
    # Qt's bridge answers this one from the first byte of the character's UTF-8 form.
    print("getCharacterAtOffset(%d) for U+00E9 gives %d" %
          (accented, text.getCharacterAtOffset(accented)))
    check(text.getText(0, -1) == expected, "the program still answers")

    selected, count = selected_tabs(app)
    check(count == 1 and len(selected) == 1, "the only tab is selected", (selected, count))

    # Switching documents tells the other document's text, and the tab list tells that its
    # selection changed.
    inserted = []
    pyatspi.Registry.registerEventListener(
        lambda e: inserted.append(e.any_data), "object:text-changed:insert")
    selections = []
    pyatspi.Registry.registerEventListener(
        lambda e: selections.append(e.source.getRole()), "object:selection-changed")
    keys("ctrl+n")
    # The program learns over the bus that someone listens: type until it tells.
    typed = ""
    for _ in range(WAIT):
        subprocess.run(["xdotool", "type", "--clearmodifiers", "s"], check=True)
        typed += "s"
        if pump(1, lambda: "s" in inserted):
            break
    check("s" in inserted, "typing is told", inserted)
    for key, shown, name in (("ctrl+b", expected, "a.txt"), ("ctrl+f", typed, "Untitled"),
                             ("alt+1", expected, "a.txt")):
        inserted.clear()
        selections.clear()
        keys(key)
        check(pump(WAIT, lambda: shown in inserted),
              "%s tells the text of the document it shows" % key, inserted)
        check(pump(WAIT, lambda: pyatspi.ROLE_PAGE_TAB_LIST in selections),
              "%s tells the tab list's selection changed" % key, selections)
        check(editor.name == name, "after %s the text is named after its document" % key,
              editor.name)
    selected, count = selected_tabs(app)
    check(count == 2 and len(selected) == 1 and selected[0].startswith("1 "),
          "the current tab, and only it, is selected", (selected, count))

    # Narrow, the menu bar's titles wrap onto a second line: each is told where it is drawn,
    # inside the bar.
    subprocess.run(["xdotool", "windowsize", sys.argv[2], "200", "640"], check=True)
    bar = next(n for n in nodes(app) if n.getRole() == pyatspi.ROLE_MENU_BAR)

    def extents(node):
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    check(pump(WAIT, lambda: extents(bar)[2] == 200), "the menu bar narrows", extents(bar))
    bx, by, bw, bh = extents(bar)
    titles = [(t.name, extents(t)) for t in (bar.getChildAtIndex(i) for i in range(bar.childCount))]
    check(len({y for _, (x, y, w, h) in titles}) > 1, "the titles stand on more than one line",
          titles)
    for name, (x, y, w, h) in titles:
        check(bx <= x and x + w <= bx + bw and by <= y and y + h <= by + bh,
              "the title %s is told inside the menu bar %s" % (name, (bx, by, bw, bh)),
              (x, y, w, h))
    print("PASS")


if __name__ == "__main__":
    main()
