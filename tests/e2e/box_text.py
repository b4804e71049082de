#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what the editor's window titled TITLE says, as a screen reader reads it over the
# accessibility bus (AT-SPI): the name of every label in it, one a line. A message box's text
# is such a label.
#   box_text.py TITLE
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from atspi_reader import nodes  # noqa: E402

WAIT = 30  # seconds


def labels(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "quarn":
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.name == title:
                found = [n.name for n in nodes(window) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
                if found:
                    return found
    return None


def main():
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        found = labels(sys.argv[1])
        if found:
            print("\n".join(found))
            return
        time.sleep(0.2)
    print("no window titled %r with a label on the accessibility bus" % sys.argv[1], file=sys.stderr)
    sys.exit(1)


main()
