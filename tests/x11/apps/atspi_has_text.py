#!/usr/bin/python3
"""Ground truth from the accessibility bus: exits 0 when a control in the
window whose title holds the text holds the given text, else 1.
    atspi_has_text.py TITLE TEXT"""
import sys

import pyatspi

from atspi_box import frames


def holds(node, text, depth=0):
    if depth > 40:
        return False
    for child in node:
        if child is None:
            continue
        try:
            reader = child.queryText()
            if text in reader.getText(0, min(reader.characterCount, 100000)):
                return True
        except NotImplementedError:
            pass
        if holds(child, text, depth + 1):
            return True
    return False


def main():
    title, text = sys.argv[1:3]
    return 0 if any(holds(frame, text) for frame in frames(title)) else 1


if __name__ == "__main__":
    sys.exit(main())
