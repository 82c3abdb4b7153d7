#!/usr/bin/python3
"""The common Python way to read a window's controls: pyatspi, a recursive
walk of the application's frame, one call per property per node. Started with
a process id, a title prefix and a count; prints "<milliseconds> <controls>"
for each of that many walks, after "ready" once the frame is found."""
import sys
import time

import pyatspi


def frame_of(pid, title):
    """The frame of that title, else the application's first shown one."""
    desktop = pyatspi.Registry.getDesktop(0)
    shown = None
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for frame in app:
            if frame is None:
                continue
            if (frame.name or "").startswith(title):
                return frame
            if shown is None and frame.getState().contains(pyatspi.STATE_SHOWING):
                shown = frame
    return shown


def walk(node, out, depth=0):
    if depth > 60:
        return
    for child in node:
        if child is None:
            continue
        # GTK 4 marks no control SHOWING: names and extents decide alone.
        extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if child.name.strip() and extents.width > 2 and extents.height > 2:
            out.append((child.name, child.getRoleName(), extents))
        walk(child, out, depth + 1)


def main():
    pid, title, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    deadline = time.monotonic() + 30
    frame = None
    while frame is None and time.monotonic() < deadline:
        frame = frame_of(pid, title)
        if frame is None:
            time.sleep(0.2)
    if frame is None:
        print("no frame", flush=True)
        return
    print("ready", flush=True)
    for _ in range(count):
        started = time.monotonic()
        found = []
        walk(frame, found)
        print("%.3f %d" % ((time.monotonic() - started) * 1000, len(found)), flush=True)


if __name__ == "__main__":
    main()
