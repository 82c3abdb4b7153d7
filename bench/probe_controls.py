#!/usr/bin/python3
"""A GTK 3 window with N controls, the target of the look at size.

  probe_controls.py N [--title TITLE] [--columns C]

The controls are push buttons, check buttons and labels in turn, named
"Item 0" .. "Item N-1", in a grid of C columns (20 unless told) inside a
scrolled window of 1800x1000 at 60,40: at 1,000 controls about two thirds of
them are in view, at 10,000 about one in fifteen, as in a long list or a
large page. The window is titled "Probe Controls" unless told. Prints "ready"
once the window is shown and drawn, then "clicked: Item k" for every click
on a button, so a benchmark can also point and press.
"""
import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def control(i):
    name = "Item %d" % i
    kind = i % 3
    if kind == 0:
        widget = Gtk.Button(label=name)
        widget.connect("clicked", lambda b: say("clicked: %s" % b.get_label()))
    elif kind == 1:
        widget = Gtk.CheckButton(label=name)
    else:
        widget = Gtk.Label(label=name)
    return widget


def build(count, columns):
    grid = Gtk.Grid(column_spacing=6, row_spacing=4, column_homogeneous=True)
    for i in range(count):
        grid.attach(control(i), i % columns, i // columns, 1, 1)
    scroller = Gtk.ScrolledWindow()
    scroller.add(grid)
    return scroller


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("--title", default="Probe Controls")
    parser.add_argument("--columns", type=int, default=20)
    args = parser.parse_args()
    if args.count < 1 or args.columns < 1:
        sys.exit("probe_controls.py: N and C must be positive")
    window = Gtk.Window(title=args.title)
    window.set_default_size(1800, 1000)
    window.move(60, 40)
    window.add(build(args.count, args.columns))
    window.connect("destroy", Gtk.main_quit)

    # Ready once the first frame after mapping is drawn, not merely mapped.
    def announce():
        say("ready")
        return GLib.SOURCE_REMOVE

    def drawn(widget, cr):
        widget.disconnect(handler)
        GLib.timeout_add(200, announce)
        return False

    handler = window.connect_after("draw", drawn)
    window.show_all()
    Gtk.main()


main()
