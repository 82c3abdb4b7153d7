#!/usr/bin/python3
"""What the panel repaints at rest: the rectangles the X server reports
damaged on the panel's window (each is one frame the web view sent and the
program drew), counted by place over SECONDS, once the panel has settled for
WAIT seconds (the web view's scroll bars fade for a while after the start).
Each frame costs the program's processes a few milliseconds of CPU, so their
number and size are the figures to watch. Run it through
tests/x11/with_display.sh:

  panel_damage.py BUILD_DIR [--wait 25] [--seconds 10] [--still]

With --still the desktop asks for reduced motion, so the faces stand still."""
import argparse
import collections
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_program as rp  # noqa: E402

X11 = ctypes.CDLL("libX11.so.6")
XDAMAGE = ctypes.CDLL("libXdamage.so.1")
X11.XOpenDisplay.restype = ctypes.c_void_p
XDAMAGE.XDamageCreate.restype = ctypes.c_ulong
RAW_RECTANGLES = 0


class DamageEvent(ctypes.Structure):
    """XDamageNotifyEvent, padded to the size of any X event."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("gx", ctypes.c_short), ("gy", ctypes.c_short), ("gw", ctypes.c_ushort), ("gh", ctypes.c_ushort),
                ("pad", ctypes.c_char * 256)]


def damage_on(window, seconds):
    """{(x, y, w, h): times} reported damaged on the window over SECONDS."""
    display = ctypes.c_void_p(X11.XOpenDisplay(None))
    first_event, first_error = ctypes.c_int(), ctypes.c_int()
    if not XDAMAGE.XDamageQueryExtension(display, ctypes.byref(first_event), ctypes.byref(first_error)):
        sys.exit("the X server has no DAMAGE extension")
    XDAMAGE.XDamageCreate(display, ctypes.c_ulong(window), RAW_RECTANGLES)
    event = DamageEvent()
    seen = collections.Counter()
    end = time.time() + seconds
    while time.time() < end:
        if X11.XPending(display) == 0:
            time.sleep(0.005)
            continue
        X11.XNextEvent(display, ctypes.byref(event))
        if event.type == first_event.value:
            seen[(event.x, event.y, event.width, event.height)] += 1
    X11.XCloseDisplay(display)
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--wait", type=float, default=25)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--still", action="store_true", help="the desktop asks for reduced motion")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("run this through tests/x11/with_display.sh")
    session = rp.Session(os.path.abspath(args.build), still=args.still)
    try:
        session.start_program()
        panel = session.settle_panel()
        rp.xdotool("mousemove", "300", "300")
        time.sleep(args.wait)
        seen = damage_on(int(panel), args.seconds)
    finally:
        session.stop_program()
        session.close()
    print("panel damage over %.0f s, %.0f s after it settled: %d frames, %.1f a second"
          % (args.seconds, args.wait, sum(seen.values()), sum(seen.values()) / args.seconds))
    for (x, y, w, h), times in seen.most_common(10):
        print("  %4d x %dx%d at %d,%d" % (times, w, h, x, y))


if __name__ == "__main__":
    main()
