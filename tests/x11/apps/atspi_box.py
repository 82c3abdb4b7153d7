#!/usr/bin/python3
"""Ground truth from the accessibility bus, apart from the program under test:
prints "x y width height" (screen pixels) of the shown control with exactly
this name and role in the window whose title holds the text (editors mark a
changed document in the title); exits 1 when there is none yet.
    atspi_box.py TITLE NAME ROLE"""
import sys

import pyatspi


def frames(title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for frame in app:
            if frame is not None and title in (frame.name or ""):
                yield frame


def find(node, name, role, depth=0):
    if depth > 40:
        return None
    for child in node:
        if child is None:
            continue
        if child.name == name and child.getRoleName() == role and \
                child.getState().contains(pyatspi.STATE_SHOWING):
            return child
        found = find(child, name, role, depth + 1)
        if found is not None:
            return found
    return None


def main():
    title, name, role = sys.argv[1:4]
    for frame in frames(title):
        control = find(frame, name, role)
        if control is not None:
            e = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if e.width > 0 and e.height > 0:
                print(e.x, e.y, e.width, e.height)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
