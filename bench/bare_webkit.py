#!/usr/bin/python3
"""The yardstick of the real program's figures: a bare WebKitGTK window, the
panel's size and place, with WebKit's own drawing settings and a small dark
page. Runs until it is ended."""
import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

PAGE = """<!doctype html><meta charset="utf-8">
<body style="margin:0;background:#0b0e1a;color:#e8ecf5;font:14px sans-serif">
<h1 style="margin:24px">Mentovo</h1><p style="margin:24px">A bare web view.</p></body>"""


def main():
    window = Gtk.Window(title="Bare WebKit")
    window.set_default_size(420, 640)
    window.move(1480, 376)
    window.connect("destroy", Gtk.main_quit)
    view = WebKit2.WebView()
    view.load_html(PAGE, "about:blank")
    window.add(view)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
