#!/usr/bin/env python3
"""Checks that every include in src/ stays within its target's declared
dependencies, and that each target includes only the system headers of the
libraries it declares.

usage: check_layers.py LAYERS_TXT SRC_DIR
LAYERS_TXT has one target a line: name|folder,folder|dep,dep (from CMake).

An include is resolved the way the compiler finds it, however it is spelt:
a quoted name first beside the including file, then below SRC_DIR (every
target's include folder); a bracketed name below SRC_DIR. A header found in
SRC_DIR belongs to the target of its folder. Anything else is a system
header: the C++ and C standard headers are open to all; any other only to a
target that declares the library that brings it (JSON and GLib also to the
targets above one that does).
"""
import os
import re
import sys

# The headers each library brings, by the name layers.txt records for it.
LIBRARY_HEADERS = {
    'nlohmann_json::nlohmann_json': ('nlohmann/',),
    'PkgConfig::GLIB': ('glib.h',),
    'CURL::libcurl': ('curl/',),
    'OpenSSL::SSL': ('openssl/',),
    'PkgConfig::TURBOJPEG': ('turbojpeg.h',),
    'PkgConfig::SODIUM': ('sodium.h',),
    # The desktop's libraries: see DESKTOP_LIBRARIES.
    'PkgConfig::GIO_UNIX': ('gio/', 'glib-unix.h'),
    'PkgConfig::LIBSECRET': ('libsecret/',),
    'PkgConfig::SCREEN_X11': ('X11/', 'xcb/', 'gio/'),
    'PkgConfig::INPUT_X11': ('X11/extensions/XTest.h', 'X11/extensions/XInput2.h'),
    'PkgConfig::SHELL_GTK': ('gtk/', 'gdk/', 'gdk-pixbuf/', 'webkit2/', 'libayatana-appindicator/',
                             'X11/', 'brotli/', 'gio/', 'cairo.h'),
}
# Libraries every target above the one that declares them may use; the
# others are for the declaring target alone (only the server client talks
# HTTP, only the screen code encodes pictures).
SHARED_LIBRARIES = {'nlohmann_json::nlohmann_json', 'PkgConfig::GLIB'}
# Headers a target has on its own include path (not through a library).
TARGET_HEADERS = {
    'mentovo_platform_linux_x11': ('atspi/',),
}
# Only the platform's Linux folder sees the desktop and the OS: a target
# elsewhere that links a Linux platform target does not inherit these.
LINUX_FOLDER = 'src/platform/linux/'
DESKTOP_LIBRARIES = {'PkgConfig::GIO_UNIX', 'PkgConfig::LIBSECRET', 'PkgConfig::SCREEN_X11',
                     'PkgConfig::INPUT_X11', 'PkgConfig::SHELL_GTK'}
# The desktop's own headers, whether or not a library declares them.
DESKTOP_HEADERS = ('X11/', 'xcb/', 'gtk/', 'gdk/', 'gdk-pixbuf/', 'webkit2/', 'atspi/', 'dbus/',
                   'gio/', 'glib-unix.h', 'libsecret/', 'libayatana-appindicator/', 'cairo/', 'pango/',
                   'wayland-')
OS_HEADERS = re.compile(
    r'(unistd\.h|fcntl\.h|sys/|pthread\.h|spawn\.h|poll\.h|signal\.h|linux/|pwd\.h|grp\.h|'
    r'dirent\.h|dlfcn\.h|termios\.h|sched\.h)')
# The C headers of the C++ standard library's C part, open to all.
C_STANDARD = {'assert.h', 'ctype.h', 'errno.h', 'float.h', 'inttypes.h', 'limits.h', 'locale.h',
              'math.h', 'stddef.h', 'stdint.h', 'stdio.h', 'stdlib.h', 'string.h', 'time.h'}
SOURCE_SUFFIXES = ('.cpp', '.hpp', '.h', '.c')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_layers(path):
    folders, deps = {}, {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            name, dirs, needs = line.split('|')
            deps[name] = [d for d in needs.split(',') if d]
            for d in dirs.split(','):
                if d:
                    folders[d] = name
    return folders, deps


def closure(name, deps):
    """The targets and libraries below `name`, `name` itself not included."""
    seen, todo = set(), [name]
    while todo:
        t = todo.pop()
        for d in deps.get(t, []):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def owner(path, folders):
    """The target whose folder holds the file directly (a folder's files
    belong to it; its sub-folders to their own targets when they have one)."""
    d = os.path.dirname(path)
    while d:
        if d in folders:
            return folders[d]
        d = os.path.dirname(d)
    return None


def resolve(root, src_rel, path, kind, header):
    """The file an include names, relative to root, or None for a system header."""
    here = os.path.dirname(os.path.join(root, path))
    places = ([here] if kind == '"' else []) + [os.path.join(root, src_rel)]
    for place in places:
        candidate = os.path.normpath(os.path.join(place, header))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root)
    return None


def libraries_of(name, deps, reach):
    """The libraries whose headers the target may include."""
    own = set(deps.get(name, []))
    return own | {d for d in reach if d in SHARED_LIBRARIES}


def system_header_problem(header, path, mine, libraries):
    """Why the target may not include a system header; None when it may."""
    if '/' not in header and '.' not in header:
        return None  # the C++ standard library
    if header in C_STANDARD:
        return None
    in_linux = path.startswith(LINUX_FOLDER)
    desktop = OS_HEADERS.match(header) or header.startswith(DESKTOP_HEADERS)
    if desktop and not in_linux:
        return f'only {LINUX_FOLDER} may include it'
    if OS_HEADERS.match(header):
        return None
    usable = [d for d in libraries if d in LIBRARY_HEADERS and (in_linux or d not in DESKTOP_LIBRARIES)]
    prefixes = [p for lib in usable for p in LIBRARY_HEADERS[lib]] + list(TARGET_HEADERS.get(mine, ()))
    if matches(header, prefixes):
        return None
    return f'{mine or "this file"} declares no library that brings it'


def matches(header, prefixes):
    return any(header == p or (p.endswith('/') and header.startswith(p)) for p in prefixes)


def check(root, layers_txt, src):
    folders, deps = read_layers(layers_txt)
    reach = {name: closure(name, deps) | {name} for name in deps}
    libraries = {name: libraries_of(name, deps, reach[name]) for name in deps}
    src_rel = os.path.relpath(src, root)
    problems = []
    for dirpath, dirs, files in os.walk(src):
        dirs.sort()
        for fname in sorted(files):
            if not fname.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(dirpath, fname), root)
            mine = owner(path, folders)
            with open(os.path.join(root, path), encoding='utf-8') as f:
                text = f.read()
            for kind, header in INCLUDE.findall(text):
                close = '>' if kind == '<' else '"'
                where = f'{path}: #include {kind}{header}{close}'
                found = resolve(root, src_rel, path, kind, header)
                if found is None:
                    why = system_header_problem(header, path, mine, libraries.get(mine, set()))
                    if why:
                        problems.append(f'{where}: {why}')
                    continue
                if not found.startswith(src_rel + os.sep):
                    problems.append(f'{where}: reaches {found}, outside {src_rel}/')
                    continue
                theirs = owner(found, folders)
                if mine is None or theirs is None or theirs in reach.get(mine, ()):
                    continue
                problems.append(f'{where}: {mine} does not depend on {theirs}')
    return problems


def main():
    layers_txt, src = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.abspath(src))
    problems = check(root, layers_txt, os.path.abspath(src))
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) cross the declared layers')
        return 1
    print('every include stays within its target\'s dependencies')
    return 0


if __name__ == '__main__':
    sys.exit(main())
