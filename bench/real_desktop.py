"""What the benchmarks of the real program share: waiting with a deadline,
xdotool, keys pressed through XTest, medians, and the lines a file gains."""
import ctypes
import ctypes.util
import statistics
import subprocess
import sys
import time

PANEL = (1480, 376, 420, 640)  # where the panel (and the bare window) stands


def now():
    return time.monotonic()


def wait_for(check, seconds, step=0.05):
    end = now() + seconds
    while now() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20).stdout.strip()


def window_named(title):
    ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()
    return ids[0] if ids else None


def summary(values, unit="ms"):
    if not values:
        return "none"
    return "%.1f %s (%.1f-%.1f, n=%d)" % (statistics.median(values), unit, min(values), max(values), len(values))




class KeyPresser:
    """Presses keys through XTest from this process, so a figure does not
    carry the start of an xdotool process (about 20 ms here)."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("XTest: no display")

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))

    def chord(self, *names):
        codes = [self.code(n) for n in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.display, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, c, 0, 0)
        self.x11.XFlush(self.display)


class Lines:
    """The lines a file gains from now on, each read once: a poll reads only
    what was written since the last, however large the file has grown."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.rest = b""
        self.new()

    def new(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except OSError:
            return []
        self.offset += len(data)
        lines = (self.rest + data).split(b"\n")
        self.rest = lines.pop()
        return [line.decode(errors="replace") for line in lines]
