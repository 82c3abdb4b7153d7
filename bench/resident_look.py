#!/usr/bin/python3
"""The resident yardstick of a look: a process already running, with pyatspi
imported and its bus connected, and a shared-memory (XShm) grab of the
screen set up, so a look carries none of a shell pipeline's start-up.

Prints "ready" once warm, then reads one request a line from stdin:
  find PID TITLE_PREFIX        waits up to 30 s for that window to be on the
                               bus; answers "found" or "no frame"
  look PID X Y W H TITLE_PREFIX
                               answers "<total ms> <grab ms> <walk ms> <controls>"
(the title prefix last, spaces and all), where the grab is the window's rectangle of the screen scaled to at most
1280 pixels wide and encoded as a JPEG of quality 80 (as the program sends
it), and the walk is atspi_walk.py's, done after the grab in this one thread,
as a simple resident agent would, on the frame it found before (a warm
agent knows its windows)."""
import ctypes
import ctypes.util
import os
import sys
import time

import gi
import numpy

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_walk import frame_of, walk  # noqa: E402

MAX_WIDTH = 1280
QUALITY = "80"
IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(-1).value


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to those read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ShmSegment(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


class ShmGrab:
    """One shared image per size, kept across grabs."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultScreen",):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p]
        self.x11.XRootWindow.restype = ctypes.c_ulong
        self.x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XDefaultVisual.restype = ctypes.c_void_p
        self.x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
        self.xext.XShmCreateImage.restype = ctypes.POINTER(XImage)
        self.xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint,
                                              ctypes.c_int, ctypes.c_char_p,
                                              ctypes.POINTER(ShmSegment), ctypes.c_uint,
                                              ctypes.c_uint]
        self.xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmSegment)]
        self.xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XImage),
                                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
        self.libc.shmat.restype = ctypes.c_void_p
        self.libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        self.libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display or not self.xext.XShmQueryExtension(self.display):
            sys.exit("resident_look.py: no display with the shared-memory extension")
        screen = self.x11.XDefaultScreen(self.display)
        self.root = self.x11.XRootWindow(self.display, screen)
        self.visual = self.x11.XDefaultVisual(self.display, screen)
        self.depth = self.x11.XDefaultDepth(self.display, screen)
        self.images = {}

    def image(self, w, h):
        if (w, h) in self.images:
            return self.images[(w, h)]
        segment = ShmSegment()
        image = self.xext.XShmCreateImage(self.display, self.visual, self.depth, Z_PIXMAP, None,
                                          ctypes.byref(segment), w, h)
        size = image.contents.bytes_per_line * h
        segment.shmid = self.libc.shmget(IPC_PRIVATE, size, IPC_CREAT | 0o600)
        segment.shmaddr = self.libc.shmat(segment.shmid, None, 0)
        image.contents.data = segment.shmaddr
        self.xext.XShmAttach(self.display, ctypes.byref(segment))
        self.x11.XSync(self.display, 0)
        # Gone with the last detach, so a killed process leaves nothing behind.
        self.libc.shmctl(segment.shmid, IPC_RMID, None)
        self.images[(w, h)] = (image, segment, size)
        return self.images[(w, h)]

    def jpeg(self, x, y, w, h):
        image, segment, size = self.image(w, h)
        if not self.xext.XShmGetImage(self.display, self.root, image, x, y, ALL_PLANES):
            return b""
        stride = image.contents.bytes_per_line
        pixels = numpy.ctypeslib.as_array(ctypes.cast(segment.shmaddr, ctypes.POINTER(ctypes.c_ubyte)),
                                          shape=(size,))
        rgb = numpy.ascontiguousarray(pixels.reshape(h, stride)[:, :w * 4].reshape(h, w, 4)[:, :, 2::-1])
        pixbuf = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(rgb.tobytes()), GdkPixbuf.Colorspace.RGB,
                                                 False, 8, w, h, w * 3)
        if w > MAX_WIDTH:
            pixbuf = pixbuf.scale_simple(MAX_WIDTH, max(1, h * MAX_WIDTH // w), GdkPixbuf.InterpType.BILINEAR)
        ok, data = pixbuf.save_to_bufferv("jpeg", ["quality"], [QUALITY])
        return data if ok else b""


def find(frames, pid, title, seconds):
    deadline = time.monotonic() + seconds
    frame = frame_of(pid, title)
    while frame is None and time.monotonic() < deadline:
        time.sleep(0.2)
        frame = frame_of(pid, title)
    frames[(pid, title)] = frame
    return frame


def look(grab, frames, pid, title, rect):
    started = time.monotonic()
    shot = grab.jpeg(*rect)
    grabbed = time.monotonic()
    frame = frames.get((pid, title)) or find(frames, pid, title, 0)
    if frame is None or not shot:
        return "no frame"
    found = []
    walk(frame, found)
    ended = time.monotonic()
    return "%.3f %.3f %.3f %d" % ((ended - started) * 1000, (grabbed - started) * 1000,
                                  (ended - grabbed) * 1000, len(found))


def main():
    grab = ShmGrab()
    grab.jpeg(0, 0, 64, 64)  # the first grab sets up what every later one reuses
    print("ready", flush=True)
    frames = {}
    for line in sys.stdin:
        words = line.rstrip("\n").split(" ")
        if words[0] == "find" and len(words) >= 3:
            found = find(frames, int(words[1]), " ".join(words[2:]), 30)
            print("found" if found is not None else "no frame", flush=True)
        elif words[0] == "look" and len(words) >= 7:
            rect = tuple(int(v) for v in words[2:6])
            print(look(grab, frames, int(words[1]), " ".join(words[6:]), rect), flush=True)
        else:
            print("usage: find PID TITLE_PREFIX | look PID X Y W H TITLE_PREFIX", flush=True)

main()
