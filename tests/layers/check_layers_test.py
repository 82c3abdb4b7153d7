#!/usr/bin/env python3
"""The layer check on a small tree (fixture/): what it must reject, and that
it accepts the rest."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools'))
import check_layers  # noqa: E402

FIXTURE = os.path.join(HERE, 'fixture')

# Each rejected include: file, include as written, the reason's end.
REJECTED = [
    ('src/high/undeclared.cpp', '<curl/curl.h>', 'high declares no library that brings it'),
    ('src/high/undeclared.cpp', '<turbojpeg.h>', 'high declares no library that brings it'),
    ('src/low/desktop.cpp', '<X11/Xlib.h>', 'only src/platform/linux/ may include it'),
    ('src/low/desktop.cpp', '<dbus/dbus.h>', 'only src/platform/linux/ may include it'),
    ('src/low/desktop.cpp', '<gdk-pixbuf/gdk-pixbuf.h>', 'only src/platform/linux/ may include it'),
    ('src/low/desktop.cpp', '<pwd.h>', 'only src/platform/linux/ may include it'),
    ('src/low/desktop.cpp', '<unistd.h>', 'only src/platform/linux/ may include it'),
    ('src/low/desktop.cpp', '<xcb/xcb.h>', 'only src/platform/linux/ may include it'),
    ('src/low/desktop.cpp', '"X11/Xlib.h"', 'only src/platform/linux/ may include it'),
    ('src/low/outside.cpp', '"../../layers.txt"', 'reaches layers.txt, outside src/'),
    ('src/low/upward.cpp', '<high/top.hpp>', 'low does not depend on high'),
    ('src/low/upward.cpp', '"../high/top.hpp"', 'low does not depend on high'),
    ('src/low/upward.cpp', '"high/top.hpp"', 'low does not depend on high'),
    ('src/platform/linux/undeclared.cpp', '<gtk/gtk.h>', 'platform_linux declares no library that brings it'),
    ('src/platform/linux/undeclared.cpp', '"../../high/top.hpp"',
     'platform_linux does not depend on high'),
]


class CheckLayersTest(unittest.TestCase):
    def test_rejects_exactly_the_planted_includes(self):
        problems = check_layers.check(FIXTURE, os.path.join(FIXTURE, 'layers.txt'),
                                      os.path.join(FIXTURE, 'src'))
        expected = [f'{path}: #include {include}: {why}' for path, include, why in REJECTED]
        self.assertEqual(sorted(problems), sorted(expected))


if __name__ == '__main__':
    unittest.main()
